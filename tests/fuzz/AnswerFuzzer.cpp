// libFuzzer target of what the update check reads from outside: each input as the answer
// on the connection, through ofReadHttpAnswer, and the body and the answer through the
// escaping that shows outside text. A broken claim aborts; crashes, hangs and memory
// blow-ups are libFuzzer's to catch.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AnswerClaims.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = brokenAnswerClaim(std::string(reinterpret_cast<const char*>(data), size));
  if (!broken.empty()) {
    std::fprintf(stderr, "answer_fuzzer: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
