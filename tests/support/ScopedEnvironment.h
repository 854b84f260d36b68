#pragma once
// Sets environment variables for the life of the object, then puts the old values back.
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScopedEnvironment {
public:
  // A value of nullopt removes the variable.
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::optional<std::string>>>& values);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
