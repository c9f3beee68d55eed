#include "platform/core_text.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "framework/exceptions.h"
#include "framework/shown_text.h"
#include "platform/core_text_testing.h"
#include "platform/font_registry.h"

namespace platform {

struct CFURLData {
  std::string path;
  bool isDirectory = false;
};

namespace {

// The record and the counts exist for the tests alone, so they are kept only while a test observes.
struct Observation {
  int observers = 0;
  std::vector<CoreTextCall> calls;
  std::int64_t created = 0;
  std::int64_t released = 0;
};

struct State {
  std::unordered_map<const CFURLData*, std::unique_ptr<CFURLData>> live;
  Observation observed;
};

State& Shared() {
  static State state;
  return state;
}

// Records the call while a test observes, and gives its place in the record.
std::optional<std::size_t> Record(CoreTextCall call) {
  auto& observed = Shared().observed;
  if (observed.observers == 0) return std::nullopt;
  observed.calls.push_back(std::move(call));
  return observed.calls.size() - 1;
}

void RecordAnswer(std::optional<std::size_t> recorded, bool succeeded) {
  auto& calls = Shared().observed.calls;
  if (recorded && *recorded < calls.size()) calls[*recorded].succeeded = succeeded;
}

void Count(std::int64_t& count) {
  if (Shared().observed.observers > 0) ++count;
}

// The path of a URL the caller holds; a pointer that is no live URL is the caller's fault.
std::string LivePath(CFURLRef url, const char* function) {
  auto& state = Shared();
  auto it = state.live.find(url);
  if (it == state.live.end()) {
    throw fw::RuntimeException(std::string(function) + " was given a URL that was never made or is already released.");
  }
  return it->second->path;
}

std::optional<FontScope> ScopeOf(std::int64_t scope) {
  switch (scope) {
    case kCTFontManagerScopeProcess: return FontScope::Process;
    case kCTFontManagerScopePersistent: return FontScope::Persistent;
    case kCTFontManagerScopeSession: return FontScope::Session;
    default: return std::nullopt;
  }
}

// Writes the reason of a failed font manager call to standard error on one line, as the platform
// writes it to its log. The reason names the registry, whose path may hold any bytes, so it is
// shown as the terminal shows a file name, a line feed escaped as well to keep it to one line.
void LogFailure(const char* function, const std::string& reason) {
  const std::string line = std::string(function) + ": " + fw::ShownOnOneLine(reason) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The registry's answer. The platform's font manager never raises: a store that cannot be locked,
// read or written (or a damaged registry met here) is one more reason to answer false, so that a
// caller going through many files can go on with the next.
bool AskRegistry(const char* function, const std::string& path, FontScope scope, bool registering) {
  try {
    return (registering ? RegisterFontFile(path, scope) : UnregisterFontFile(path, scope)).succeeded;
  } catch (const FontRegistryException& failure) {
    LogFailure(function, failure.Message());
    return false;
  }
}

bool FontManagerCall(const char* function, CFURLRef url, std::int64_t scope, void** error, bool registering) {
  if (error) *error = nullptr;
  CoreTextCall call{.function = function,
                    .hasPath = url != nullptr,
                    .scope = scope,
                    .errorPointerGiven = error != nullptr,
                    .liveStrings = fw::LiveCFStringCount()};
  if (url) call.path = LivePath(url, function);
  const auto fontScope = ScopeOf(scope);
  const auto recorded = Record(call);
  if (!url || !fontScope) return false;
  const bool succeeded = AskRegistry(function, call.path, *fontScope, registering);
  RecordAnswer(recorded, succeeded);
  return succeeded;
}

}  // namespace

CFURLRef CFURLCreateWithFileSystemPath(const void* allocator, fw::CFStringRef filePath, long pathStyle,
                                       bool isDirectory) {
  CoreTextCall call{.function = "CFURLCreateWithFileSystemPath",
                    .hasPath = filePath != nullptr,
                    .allocatorGiven = allocator != nullptr,
                    .pathStyle = pathStyle,
                    .isDirectory = isDirectory,
                    .liveStrings = fw::LiveCFStringCount()};
  if (filePath) call.path = fw::CFStringText(filePath);
  if (!filePath || pathStyle != kCFURLPOSIXPathStyle || call.path.empty() || call.path.front() != '/') {
    Record(std::move(call));
    return nullptr;
  }
  auto url = std::make_unique<CFURLData>(CFURLData{call.path, isDirectory});
  CFURLRef handle = url.get();
  auto& state = Shared();
  state.live.emplace(handle, std::move(url));
  Count(state.observed.created);
  call.succeeded = true;
  Record(std::move(call));
  return handle;
}

void CFRelease(const void* object) {
  auto& state = Shared();
  auto it = state.live.find(static_cast<CFURLRef>(object));
  const bool live = it != state.live.end();
  CoreTextCall call{
      .function = "CFRelease", .hasPath = live, .succeeded = live, .liveStrings = fw::LiveCFStringCount()};
  if (it == state.live.end()) {
    Record(std::move(call));
    throw fw::RuntimeException(object ? "CFRelease was given an object that was never made or is already released."
                                      : "CFRelease was given NULL.");
  }
  call.path = it->second->path;
  state.live.erase(it);
  Count(state.observed.released);
  Record(std::move(call));
}

bool CTFontManagerRegisterFontsForURL(CFURLRef fontURL, std::int64_t scope, void** error) {
  return FontManagerCall("CTFontManagerRegisterFontsForURL", fontURL, scope, error, true);
}

bool CTFontManagerUnregisterFontsForURL(CFURLRef fontURL, std::int64_t scope, void** error) {
  return FontManagerCall("CTFontManagerUnregisterFontsForURL", fontURL, scope, error, false);
}

std::string CFURLPath(CFURLRef url) { return LivePath(url, "CFURLPath"); }

CoreTextObserver::CoreTextObserver() { ++Shared().observed.observers; }

CoreTextObserver::~CoreTextObserver() {
  if (--Shared().observed.observers == 0) Shared().observed = Observation{};
}

std::vector<CoreTextCall> RecordedCoreTextCalls() { return Shared().observed.calls; }

void ClearRecordedCoreTextCalls() { Shared().observed.calls.clear(); }

std::int64_t CreatedURLCount() { return Shared().observed.created; }

std::int64_t ReleasedURLCount() { return Shared().observed.released; }

}  // namespace platform
