#pragma once

#include <tinyxml.h>

#include <string>

namespace k7z::sidecar {

// A sidecar file, loaded through the library's file layer.
class SidecarDocument {
 public:
  explicit SidecarDocument(std::string path);

  // The root to read from; null unless the file is a sidecar of version 2.0.
  const TiXmlElement* root() const;

  // The root to write into, made complete and stamped with this library's name. Null when the file holds something
  // that saving would lose, because it could not be read or parsed.
  TiXmlElement* ensureSidecarRoot();

  [[nodiscard]] bool save() const;

 private:
  void load();
  void ensureProlog();

  std::string path_;
  TiXmlDocument document_;
  bool parsed_ = false;
  bool rewritable_ = false;
};

}  // namespace k7z::sidecar
