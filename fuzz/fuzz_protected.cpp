// Protected files: any text is refused (a wrong password or damaged data) or opens; what
// opens seals again and opens to the same content. The first byte of the input chooses
// how much of the rest is the password.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "persist/file_utilities.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorl::fuzz::QuietWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t passwordLength = std::min<size_t>(data[0] % 33, size - 1);
  const std::string password = quorl::fuzz::Text(data + 1, passwordLength);
  const std::string sealed = quorl::fuzz::Text(data + 1 + passwordLength, size - 1 - passwordLength);
  std::string error;
  std::optional<std::string> content = quorl::EncryptionHelper::Open(sealed, password, &error);
  if (!content) {
    quorl::fuzz::Require(!error.empty(), "a refused file says why");
    return 0;
  }
  std::optional<std::string> again = quorl::EncryptionHelper::Seal(*content, password);
  quorl::fuzz::Require(again.has_value(), "opened content seals again");
  std::optional<std::string> reopened = quorl::EncryptionHelper::Open(*again, password, &error);
  quorl::fuzz::Require(reopened && *reopened == *content, "sealed content opens to itself");
  return 0;
}
