// A fault injected into one folder's file calls for as long as the object lives: the at-th call
// (counting from 1) made on the files of folder fails as mode says ("eio", "enospc", "short", ...);
// mode "count" fails nothing and only counts the calls (FileFaults::Counted).
#pragma once

#include <cstdlib>
#include <string>

#include "FileFaults.h"

class InjectedFault {
public:
    InjectedFault(const std::string &folder, const char *mode, size_t at)
    {
        ::setenv("QUORVEL_FAULT_DIRS", folder.c_str(), 1);
        ::setenv("QUORVEL_FAULT_MODE", mode, 1);
        ::setenv("QUORVEL_FAULT_AT", std::to_string(at).c_str(), 1);
        FileFaults::Arm();
    }
    ~InjectedFault()
    {
        FileFaults::Disarm();
        for (const char *name : {"QUORVEL_FAULT_DIRS", "QUORVEL_FAULT_MODE", "QUORVEL_FAULT_AT"})
            ::unsetenv(name);
    }
    InjectedFault(const InjectedFault &) = delete;
    InjectedFault &operator=(const InjectedFault &) = delete;
};
