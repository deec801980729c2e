#pragma once
// Root reads every folder whatever its mode; without these capabilities (on this thread and the threads it starts
// afterwards) it reads as an owner does, so that a folder of mode 0 is unreadable also when the tests run as root.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

inline bool readAsAnOwner()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}
