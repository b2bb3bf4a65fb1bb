#include "metadata/sidecar/sidecar_document.h"

#include <utility>

#include "metadata/ascii.h"
#include "metadata/sidecar/xml_elements.h"
#include "metadata/sidecar/xml_nesting.h"
#include "runtime/file_io.h"
#include "runtime/version.h"

namespace k7z::sidecar {
namespace {

constexpr const char* kFormatVersion = "2.0";
constexpr const char* kDoctype = "!DOCTYPE ZAVXIF";

std::string withUnixLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!text.substr(i).starts_with("\r\n")) result += text[i] == '\r' ? '\n' : text[i];
  return result;
}

std::string libraryStamp() {
  const LibraryVersion version = getLibraryVersion();
  return "K7ZSDK " + std::to_string(version.majorVersion) + '.' + std::to_string(version.minorVersion) + '.' +
         std::to_string(version.patchVersion) + ' ' + libraryBuildName() + ' ' + libraryBuildDate();
}

}  // namespace

SidecarDocument::SidecarDocument(std::string path) : path_(std::move(path)) { load(); }

void SidecarDocument::load() {
  const FileHandle file = openFile(path_, IO_MODE_READ);
  std::string bytes(file.size(), '\0');
  if (bytes.empty()) {
    rewritable_ = true;
    return;
  }
  if (!file.readAt({reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()}, 0)) return;

  const std::string_view beforeNul = ascii::untilNul(bytes);
  const std::string text = withUnixLineBreaks(beforeNul);
  if (!isSafeToParse(text)) return;
  // XML without a declaration is UTF-8, which TinyXML does not assume.
  const TiXmlEncoding encoding = text.starts_with("<?xml") ? TIXML_DEFAULT_ENCODING : TIXML_ENCODING_UTF8;
  const char* const rest = document_.Parse(text.c_str(), nullptr, encoding);
  parsed_ = !document_.Error() && document_.RootElement() != nullptr;
  // TinyXML stops without an error at whatever follows the root and is not markup.
  rewritable_ = parsed_ && (!rest || *rest == '\0') && bytes.find_first_not_of('\0', beforeNul.size()) == bytes.npos;
}

const TiXmlElement* SidecarDocument::root() const {
  const TiXmlElement* root = parsed_ ? findChild(&document_, {"sidecar"}) : nullptr;
  return attributeOf(root, "version") == kFormatVersion ? root : nullptr;
}

void SidecarDocument::ensureProlog() {
  const TiXmlDeclaration declaration("1.0", "UTF-8", "yes");
  if (document_.NoChildren())
    document_.InsertEndChild(declaration);
  else if (!document_.FirstChild()->ToDeclaration())
    document_.InsertBeforeChild(document_.FirstChild(), declaration);

  for (const TiXmlNode* node = document_.FirstChild(); node; node = node->NextSibling())
    if (node->ToUnknown() && node->ValueStr() == kDoctype) return;
  TiXmlUnknown doctype;
  doctype.SetValue(kDoctype);
  document_.InsertAfterChild(document_.FirstChild(), doctype);
}

TiXmlElement* SidecarDocument::ensureSidecarRoot() {
  if (!rewritable_) return nullptr;
  ensureProlog();
  TiXmlElement& root = findOrAddChild(document_, {"sidecar"});
  root.SetAttribute("version", kFormatVersion);
  root.SetAttribute("type", "ZSX");
  root.SetAttribute("lastModifiedBy", libraryStamp().c_str());
  return &root;
}

bool SidecarDocument::save() const {
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  document_.Accept(&printer);
  const std::string& text = printer.Str();
  if (!isSafeToParse(text)) return false;  // a name or path that is not UTF-8 can do this; it would lock the file

  FileHandle file = openFile(path_, IO_MODE_WRITE);
  return file.write({reinterpret_cast<const uint8_t*>(text.data()), text.size()}) && file.close();
}

}  // namespace k7z::sidecar
