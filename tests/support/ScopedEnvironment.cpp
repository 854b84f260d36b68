/*
 * Applies each value in list order, saving what each name held first, and restores the saved
 * values in reverse on destruction.
 */
#include "ScopedEnvironment.h"

#include <stdlib.h>

namespace {
void apply(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}
}  // namespace

ScopedEnvironment::ScopedEnvironment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& values) {
  for (const auto& [name, value] : values) {
    const char* old = getenv(name.c_str());
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  // Reverse order matters when a name is listed twice: its first saved value, the true original,
  // is applied last.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) apply(it->first, it->second);
}
