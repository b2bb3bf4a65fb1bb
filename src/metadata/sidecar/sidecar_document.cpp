#include "metadata/sidecar/sidecar_document.h"

#include <optional>
#include <string>
#include <utility>

#include "metadata/sidecar/xml_elements.h"
#include "metadata/sidecar/xml_nesting.h"
#include "runtime/ascii.h"
#include "runtime/file_io.h"
#include "runtime/replace_file.h"
#include "runtime/version.h"

namespace k7z::sidecar {
namespace {

constexpr const char* kFormatVersion = "2.0";
constexpr const char* kDoctype = "!DOCTYPE ZAVXIF";

ProcessMutex sidecarMutex(LockRank::kSidecars);

// A size above the limit counts as a failure, since a host that cannot give a file's size may answer anything. So does
// a file that this user may not read, which is there all the same.
WholeFile readBytes(const std::string& path) {
  WholeFile file = readWholeFile(path, kMaxSidecarSize);
  if (file.state == FileState::TooLarge || file.state == FileState::Denied) file.state = FileState::Unreadable;
  return file;
}

std::string withUnixLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!text.substr(i).starts_with("\r\n")) result += text[i] == '\r' ? '\n' : text[i];
  return result;
}

// Leaves the document empty when the bytes are malformed. True when it holds all that they say.
bool parse(std::string_view bytes, TiXmlDocument& document) {
  if (bytes.empty()) return true;
  const std::string_view beforeNul = ascii::untilNul(bytes);
  const std::string text = withUnixLineBreaks(beforeNul);
  if (!isSafeToParse(text)) return false;

  // XML without a declaration is UTF-8, which TinyXML does not assume.
  const TiXmlEncoding encoding = text.starts_with("<?xml") ? TIXML_DEFAULT_ENCODING : TIXML_ENCODING_UTF8;
  const char* const rest = document.Parse(text.c_str(), nullptr, encoding);
  if (document.Error() || !document.RootElement()) {
    document.Clear();
    return false;
  }
  // TinyXML stops without an error at whatever follows the root and is not markup.
  return (!rest || *rest == '\0') && bytes.find_first_not_of('\0', beforeNul.size()) == bytes.npos;
}

const TiXmlElement* findRoot(const TiXmlDocument& document) {
  const TiXmlElement* root = findChild(&document, {"sidecar"});
  return attributeOf(root, "version") == kFormatVersion ? root : nullptr;
}

struct SidecarText {
  std::string bytes;
  bool complete = false;    // the document lacks nothing of the file that it was read from
  bool fromCopy = false;    // that file is the copy beside the sidecar
  bool unreadable = false;  // the sidecar, or the copy that would stand in for it, is there but could not be read
};

// Reads and parses what the sidecar holds. A save that could neither finish nor undo what it began leaves the sidecar
// missing, empty or cut short, and its text whole in the copy beside it. That copy stands in for a sidecar that gives
// no sidecar document, and for no other: a sidecar that does is what the user and other tools have made of the file
// since, even with text after its root element that a save would lose. One test decides for both files, so a copy
// stands in when it gives such a document. Called under the lock, which every save holds.
SidecarText readOrTakeCopy(const std::string& path, TiXmlDocument& document) {
  using enum FileState;
  WholeFile file = readBytes(path);
  if (file.state == Unreadable) return {.unreadable = true};
  const bool complete = parse(file.bytes, document);
  if (findRoot(document)) return {std::move(file.bytes), complete};
  WholeFile copy = readBytes(path + kReplacementSuffix);
  if (copy.state == Loaded) {
    TiXmlDocument copied;
    const bool copyComplete = parse(copy.bytes, copied);
    if (findRoot(copied)) {
      document = copied;
      return {std::move(copy.bytes), copyComplete, true};
    }
  }
  // A copy that is there but cannot be read may be the only whole text.
  return {std::move(file.bytes), complete && copy.state != Unreadable, false, copy.state == Unreadable};
}

void ensureProlog(TiXmlDocument& document) {
  const TiXmlDeclaration declaration("1.0", "UTF-8", "yes");
  if (document.NoChildren())
    document.InsertEndChild(declaration);
  else if (!document.FirstChild()->ToDeclaration())
    document.InsertBeforeChild(document.FirstChild(), declaration);

  for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling())
    if (node->ToUnknown() && node->ValueStr() == kDoctype) return;
  TiXmlUnknown doctype;
  doctype.SetValue(kDoctype);
  document.InsertAfterChild(document.FirstChild(), doctype);
}

std::string libraryStamp() {
  const LibraryVersion version = getLibraryVersion();
  return "K7ZSDK " + std::to_string(version.majorVersion) + '.' + std::to_string(version.minorVersion) + '.' +
         std::to_string(version.patchVersion) + ' ' + libraryBuildName() + ' ' + libraryBuildDate();
}

}  // namespace

SidecarDocument::SidecarDocument(std::string path) : path_(std::move(path)), source_(path_) {
  const std::lock_guard lock(sidecarMutex);
  const SidecarText loaded = readOrTakeCopy(path_, document_);
  unreadable_ = loaded.unreadable;
  if (loaded.fromCopy) source_ += kReplacementSuffix;
}

const TiXmlElement* SidecarDocument::root() const { return findRoot(document_); }

SidecarEdit::SidecarEdit(std::string path) : lock_(sidecarMutex), path_(std::move(path)) {
  SidecarText loaded = readOrTakeCopy(path_, document_);
  if (loaded.unreadable) return;
  loadedBytes_ = std::move(loaded.bytes);
  rewritable_ = loaded.complete;
  loadedFrom_ = loaded.fromCopy ? PreviousText::InCopy : PreviousText::InFile;
}

const TiXmlElement* SidecarEdit::root() const { return findRoot(document_); }

TiXmlElement* SidecarEdit::ensureSidecarRoot() {
  if (!rewritable_) return nullptr;
  ensureProlog(document_);
  TiXmlElement& root = findOrAddChild(document_, {"sidecar"});
  root.SetAttribute("version", kFormatVersion);
  root.SetAttribute("type", "ZSX");
  root.SetAttribute("lastModifiedBy", libraryStamp().c_str());
  return &root;
}

bool SidecarEdit::save() const {
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  document_.Accept(&printer);
  const std::string& text = printer.Str();
  // A huge value, or a name or path that is not UTF-8, would make a file that no later call can load.
  return text.size() <= kMaxSidecarSize && isSafeToParse(text) && replaceFile(path_, text, loadedBytes_, loadedFrom_);
}

}  // namespace k7z::sidecar
