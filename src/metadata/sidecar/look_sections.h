// A sidecar holds its looks twice: under <looks> for first-generation software, and with every setting under <looks2>.
// Old software changes only the first, which leaves the second stale.
#pragma once

#include <tinyxml.h>

#include <optional>
#include <string>
#include <string_view>

namespace k7z::sidecar {

class SidecarEdit;

inline constexpr const char* kProcessingModule = "K7ZIPS";

struct LookSections {
  const TiXmlElement* looks = nullptr;
  const TiXmlElement* looks2 = nullptr;
  std::optional<std::string> primaryId;
  bool looks2Stale = false;
  bool useLooks2 = false;
};

// The root may be null.
LookSections findLookSections(const TiXmlElement* root);

// A module of the look with that id, or else of the section's primary look.
const TiXmlElement* findLookModule(const TiXmlElement* looks, std::string_view name,
                                   std::optional<std::string_view> id = std::nullopt);

// The root for a write that does not store a look, and so must not change which look is read. Null as for
// `SidecarEdit::ensureSidecarRoot`.
TiXmlElement* openKeepingLook(SidecarEdit& edit);

struct WritableLooks {
  TiXmlElement& looks;
  TiXmlElement* looks2;  // null when the file has none and needs none
  std::string primaryId;
};

WritableLooks openLooksForWrite(TiXmlElement& root, bool secondGeneration);

// Makes the look with that id the section's primary one, and answers its module of that name.
TiXmlElement& findOrAddModule(TiXmlElement& looks, const std::string& id, const char* name, int order);

}  // namespace k7z::sidecar
