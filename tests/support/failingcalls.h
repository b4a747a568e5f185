// A system call that fails for good in this process (a child's: the filter cannot be lifted),
// for faults that hold for root too: a lock service that does not run, a disk that cannot read.
#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace corvane::test {

// From now on every call `nr` whose argument `arg` (its low 32 bits) is one of `values` fails
// with `error`; every other call goes through. False where no filter can be set.
inline bool FailCalls(uint32_t nr, int arg, std::initializer_list<uint32_t> values, int error) {
    const auto argument = static_cast<uint32_t>(offsetof(seccomp_data, args) + arg * 8);
    std::vector<sock_filter> filter{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, static_cast<uint8_t>(values.size() + 1)),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument),
    };
    auto left = static_cast<uint8_t>(values.size());
    for (const uint32_t value : values) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, left, 0));
        --left;
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(error)));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace corvane::test
