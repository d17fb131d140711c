// A tiny Windows program that ends in a chosen way, for checking that the
// Wine settings the Windows tests run with report every ending truthfully:
// a crash, an abort or an uncaught exception must not look like success.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Exit code of the "fail" ending, as a failing test binary returns.
constexpr int kFailExitCode = 1;

[[noreturn]] void crashOnNullWrite() {
  volatile int *nowhere = nullptr;
  *nowhere = 1;
  std::abort();  // not reached
}

}  // namespace

int main(int argc, char **argv) {
  const char *how = argc > 1 ? argv[1] : "ok";
  if (std::strcmp(how, "ok") == 0) return 0;
  if (std::strcmp(how, "fail") == 0) return kFailExitCode;
  if (std::strcmp(how, "segv") == 0) crashOnNullWrite();
  if (std::strcmp(how, "abort") == 0) std::abort();
  if (std::strcmp(how, "throw") == 0) throw std::runtime_error("uncaught");
  if (std::strcmp(how, "env") == 0) {
    // What the Windows environment holds of the variables the game reads.
    for (const char *name : {"HOME", "USERPROFILE", "APPDATA", "LOCALAPPDATA"}) {
      const char *value = std::getenv(name);
      std::printf("%s=%s\n", name, value ? value : "(unset)");
    }
    return 0;
  }
  std::fprintf(stderr, "unknown ending: %s\n", how);
  return 2;
}
