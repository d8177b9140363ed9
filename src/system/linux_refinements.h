// Linux's own calls (sysinfo, huge-page advice) are used on Linux unless the
// build asks for plain POSIX (TILECONV_PLAIN_POSIX=ON), which is what macOS
// and the BSDs get and what CI builds to keep that path working.
#pragma once

#if defined(__linux__) && !defined(TILECONV_PLAIN_POSIX)
#define TILECONV_LINUX_REFINEMENTS 1
#endif
