#pragma once
// A stand-in for the dialog helper program, for the tests that run the real
// child process: a shell script at the helper's path that records how it was
// called and answers what the test set.
//
// Beside it, in the helper's folder: it writes its arguments after argument 0
// into "argv", each ended by a zero byte; with a file "flood" there it writes
// 1 MiB of zeros to its error output; it sleeps for the seconds in the file
// "sleep" when there is one, and for AM_STUB_SLEEP seconds when that is set;
// then it answers AM_STUB_ANSWER when that is set, else the file "answer".

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace AM_DialogStandIn {

/// [main] The folder of the helper at helperPath, where the stand-in's files live.
inline std::string folderOf(const std::string& helperPath)
{
    return helperPath.substr(0, helperPath.rfind('/'));
}

/// [main] Makes the stand-in's next answer (the file "answer").
inline void setAnswer(const std::string& helperPath, const std::string& answer)
{
    ASSERT_TRUE(AM_Test::writeFile(folderOf(helperPath) + "/answer", answer));
}

/// [main] Writes the stand-in at helperPath with the permissions mode and
/// answer as its answer.
inline void install(const std::string& helperPath, const std::string& answer, mode_t mode = 0755)
{
    ASSERT_TRUE(AM_Test::writeFile(helperPath, "#!/bin/sh\n"
                                               "dir=$(dirname \"$0\")\n"
                                               ": > \"$dir/argv\"\n"
                                               "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$dir/argv\"; done\n"
                                               "[ -f \"$dir/flood\" ] && head -c 1048576 /dev/zero >&2\n"
                                               "[ -f \"$dir/sleep\" ] && sleep \"$(cat \"$dir/sleep\")\"\n"
                                               "[ -n \"$AM_STUB_SLEEP\" ] && sleep \"$AM_STUB_SLEEP\"\n"
                                               "if [ -n \"$AM_STUB_ANSWER\" ]; then printf %s \"$AM_STUB_ANSWER\";\n"
                                               "else cat \"$dir/answer\"; fi\n"));
    ASSERT_EQ(::chmod(helperPath.c_str(), mode), 0);
    setAnswer(helperPath, answer);
}

/// [main] The arguments the stand-in's last run was given (argument 0 left out).
inline std::vector<std::string> recordedArguments(const std::string& helperPath)
{
    const std::string text = AM_Test::readFile(folderOf(helperPath) + "/argv");
    std::vector<std::string> arguments;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\0', begin)) != std::string::npos; begin = end + 1) {
        arguments.push_back(text.substr(begin, end - begin));
    }
    return arguments;
}

} // namespace AM_DialogStandIn
