#include "platform/UserServices.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <vector>

QString CurrentUserName()
{
    // getpwuid_r with a buffer of our own: getpwuid's static result is not
    // safe while another thread looks up users.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_name)
        return QString();
    return QString::fromLocal8Bit(result->pw_name);
}

QString ComputerName()
{
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(name.data());
}
