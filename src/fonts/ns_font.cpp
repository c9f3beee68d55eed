#include "fonts/ns_font.h"

#include <string>

#include "framework/cf_string.h"
#include "framework/folder_item.h"
#include "platform/core_text.h"

namespace NSFont {
namespace {

// Releases the URL when the call ends, however it ends, so that an exception from the font manager
// does not leak it.
class URLHolder {
 public:
  explicit URLHolder(platform::CFURLRef url) : url_(url) {}
  ~URLHolder() { Release(); }
  URLHolder(const URLHolder&) = delete;
  URLHolder& operator=(const URLHolder&) = delete;
  platform::CFURLRef get() const { return url_; }
  void Release() {
    if (url_) platform::CFRelease(url_);
    url_ = nullptr;
  }

 private:
  platform::CFURLRef url_;
};

// Makes the file URL of `path`; the path string made for it is released before this returns,
// whatever the URL.
platform::CFURLRef MakeFileURL(const std::string& path) {
  fw::CFStringRef cfPath = fw::StringToCFString(path);
  platform::CFURLRef url = nullptr;
  try {
    url = platform::CFURLCreateWithFileSystemPath(nullptr, cfPath, platform::kCFURLPOSIXPathStyle, false);
  } catch (...) {
    fw::UnlockCFString(cfPath);
    throw;
  }
  fw::UnlockCFString(cfPath);
  return url;
}

}  // namespace

bool Activate(fw::Ref<fw::FolderItem> file, CTFontManagerScope scope, bool activate) {
  if (!file) return false;
  if (!file->Exists()) return false;

  URLHolder url(MakeFileURL(file->NativePath()));
  if (!url.get()) return false;

  const bool succeeded = activate ? platform::CTFontManagerRegisterFontsForURL(url.get(), scope, nullptr)
                                  : platform::CTFontManagerUnregisterFontsForURL(url.get(), scope, nullptr);
  url.Release();
  return succeeded;
}

}  // namespace NSFont
