#include "tests/support/TempDrive.h"

#include <stdlib.h>

#include <cctype>

#include "platform/fs/Fs.h"

namespace testsupport {

TempDrive::TempDrive(char letter)
    : letter_(static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))),
      variable_(std::string("QEL_DRIVE_") + letter_) {
    if (const char* value = ::getenv(variable_.c_str())) previous_ = value;
    ::setenv(variable_.c_str(), folder_.path().c_str(), 1);
    platform::resetDrives();
    platform::invalidateNameCache();
}

TempDrive::~TempDrive() {
    if (previous_) {
        ::setenv(variable_.c_str(), previous_->c_str(), 1);
    } else {
        ::unsetenv(variable_.c_str());
    }
    platform::resetDrives();
    platform::invalidateNameCache();
}

CurrentFolderScope::CurrentFolderScope(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
    platform::resetDrives();
}

CurrentFolderScope::~CurrentFolderScope() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    platform::resetDrives();
}

}  // namespace testsupport
