#include "platform/registry.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <unordered_map>

#include <climits>
#include <toml++/toml.h>

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

constexpr const char* kSettingsVariable = "OMBRELIN_SETTINGS";
constexpr std::string_view kCurrentUserTable = "CurrentUser";
constexpr int64_t kCheckIntervalMilliseconds = 1000;

template <typename Value>
using MapNoCase = std::unordered_map<std::string, Value, HashNoCase, EqualNoCase>;
using Keys = MapNoCase<MapNoCase<RegistryValue>>;

std::string SubKey(std::string_view key, std::string_view name) {
  return std::string(key).append(key.empty() || name.empty() ? "" : "\\").append(name);
}

std::string FullKey(Hive hive, std::string_view key) {
  return SubKey(hive == Hive::CurrentUser ? kCurrentUserTable : "", key);
}

[[noreturn]] void Refuse(const toml::source_region& where, std::string_view reason) {
  throw std::runtime_error("line " + std::to_string(where.begin.line) + ": " + std::string(reason));
}

RegistryValue ToValue(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get();
  if (const auto* flag = node.as_boolean()) return uint32_t{flag->get()};
  if (const auto* number = node.as_integer(); number && number->get() >= INT32_MIN && number->get() <= UINT32_MAX) {
    return static_cast<uint32_t>(number->get());
  }
  if (!node.is_array()) Refuse(node.source(), "a value must be a text, a 32-bit number or an array of bytes");
  std::vector<uint8_t> bytes;
  for (const toml::node& element : *node.as_array()) {
    const auto byte = element.value<uint8_t>();
    if (!byte) Refuse(element.source(), "an array holds only numbers from 0 to 255");
    bytes.push_back(*byte);
  }
  return bytes;
}

void AddTable(Keys& keys, const std::string& key, const toml::table& table) {
  for (const auto& [name, node] : table) {
    if (const auto* sub_table = node.as_table()) {
      AddTable(keys, SubKey(key, name.str()), *sub_table);
    } else {
      keys[key].insert_or_assign(std::string(name.str()), ToValue(node));
    }
  }
}

Keys ParseSettings(std::string_view text) {
  Keys keys;
  try {
    AddTable(keys, "", toml::parse(text));
  } catch (const toml::parse_error& error) {
    Refuse(error.source(), error.description());
  }
  return keys;
}

const RegistryValue* Find(const Keys& keys, std::string_view key, std::string_view name) {
  const auto values = keys.find(key);
  if (values == keys.end()) return nullptr;
  const auto value = values->second.find(name);
  return value == values->second.end() ? nullptr : &value->second;
}

class Registry {
 public:
  static Registry& Instance() {
    static auto* const registry = new Registry;  // never destroyed: threads may read while the process exits
    return *registry;
  }

  std::optional<std::string> Open(std::string_view settings_file) {
    const std::unique_lock lock(mutex_);
    return OpenLocked(std::string(settings_file));
  }

  std::optional<std::string> EnsureOpen() {
    if (usable_) return std::nullopt;
    const std::unique_lock lock(mutex_);
    if (usable_) return std::nullopt;
    const char* named = std::getenv(kSettingsVariable);
    if (!named && path_.empty()) return std::string(kSettingsVariable) + " does not name a settings file";
    return OpenLocked(named ? named : path_);
  }

  std::optional<RegistryValue> Read(std::string_view key, std::string_view name) {
    Refresh();
    const std::shared_lock lock(mutex_);
    const RegistryValue* value = Find(written_, key, name);
    if (!value) value = Find(from_file_, key, name);
    return value ? std::optional(*value) : std::nullopt;
  }

  void Write(const std::string& key, std::string_view name, RegistryValue value) {
    Refresh();
    const std::unique_lock lock(mutex_);
    written_[key].insert_or_assign(std::string(name), std::move(value));
  }

  std::vector<std::string> List(std::string_view key) {
    Refresh();
    const std::shared_lock lock(mutex_);
    std::vector<std::string> names;
    for (const Keys* keys : {&from_file_, &written_}) {
      const auto values = keys->find(key);
      if (values == keys->end()) continue;
      for (const auto& entry : values->second) names.push_back(entry.first);
    }
    std::ranges::sort(names, LessNoCase());
    names.erase(std::unique(names.begin(), names.end(), EqualNoCase()), names.end());
    return names;
  }

  uint64_t Generation() const { return generation_; }

 private:
  std::optional<std::string> OpenLocked(std::string settings_file) {
    char real_path[PATH_MAX];
    const bool found = realpath(settings_file.c_str(), real_path) != nullptr;
    path_ = found ? real_path : std::move(settings_file);
    if (found) SetDataFolder(GetParentFromPath(path_));
    from_file_.clear();
    written_.clear();
    const auto error = found ? Load() : path_ + ": no such file";
    usable_ = !error;
    checked_at_ = TickCount();
    ++generation_;
    return error;
  }

  std::optional<std::string> Load() {
    version_ = GetFileInfo(path_).value_or({});
    const auto text = ReadFile(path_);
    if (!text) return path_ + ": cannot be read";
    try {
      from_file_ = ParseSettings(*text);
      return std::nullopt;
    } catch (const std::runtime_error& error) {
      return path_ + ", " + error.what();
    }
  }

  void Refresh() {
    const int64_t now = TickCount();
    int64_t checked_at = checked_at_;
    if (generation_ == 0) EnsureOpen();
    const bool due = std::abs(now - checked_at) >= kCheckIntervalMilliseconds;
    if (!due || !usable_ || !checked_at_.compare_exchange_strong(checked_at, now)) return;

    const std::unique_lock lock(mutex_);
    const auto info = GetFileInfo(path_);
    if (!info || info->SameVersion(version_)) return;
    if (const auto error = Load()) WriteEventLog(EventType::Error, "Ombrelin", 0, *error);
  }

  std::shared_mutex mutex_;
  std::string path_;
  FileInfo version_;
  Keys from_file_;
  Keys written_;
  std::atomic<bool> usable_ = false;
  std::atomic<int64_t> checked_at_ = 0;
  std::atomic<uint64_t> generation_ = 0;
};

}  // namespace

std::optional<std::string> OpenRegistry(std::string_view settings_file) {
  return Registry::Instance().Open(settings_file);
}

std::optional<std::string> EnsureRegistryOpen() { return Registry::Instance().EnsureOpen(); }

std::optional<RegistryValue> ReadRegistryValue(Hive hive, std::string_view key, std::string_view name) {
  if (hive == Hive::LocalMachine) return Registry::Instance().Read(key, name);
  return Registry::Instance().Read(FullKey(hive, key), name);
}

void WriteRegistryValue(Hive hive, std::string_view key, std::string_view name, RegistryValue value) {
  Registry::Instance().Write(FullKey(hive, key), name, std::move(value));
}

std::vector<std::string> ListRegistryValues(Hive hive, std::string_view key) {
  return Registry::Instance().List(FullKey(hive, key));
}

uint64_t RegistryGeneration() { return Registry::Instance().Generation(); }

}  // namespace ombrelin
