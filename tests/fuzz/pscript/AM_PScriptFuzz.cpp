// Fuzzes the script compiler and machine the way patch texts reach them: the
// input is read as consecutive script blocks (each up to its "?>"), compiled
// and run on one machine over the parameter keyword manager of a fake
// parameter manager, as the patch reader does for one patch. The first line
// is also given to the keyword manager's path commands.

#include "tests/AudioModulesFrame/AM_ScriptTestKit.h"
#include "AudioModulesFrame/AM_MachineCompiler.h"
#include "AudioModulesFrame/ParamKeyWords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kMaxBlocks = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    AM_ScriptTest::FakeParamHost host;
    AM_ScriptTest::buildStandardHost(host);
    ParamKeyWords keywords(&host);

    const std::string firstLine = text.substr(0, text.find('\n'));
    float value = 0.0f;
    keywords.getValue(firstLine.c_str(), &value);
    keywords.setValue(firstLine.c_str(), value);
    keywords.callMethod(firstLine.c_str(), nullptr, nullptr, nullptr);
    keywords.makeProperty(firstLine.c_str());
    keywords.clear();

    std::unique_ptr<AM_MachineCompiler> compiler(new AM_MachineCompiler(&keywords));
    std::size_t position = 0;
    int32_t line = 1;
    for (int block = 0; block < kMaxBlocks && position < text.size(); ++block) {
        const int32_t consumed = compiler->compileAndRun(text.c_str() + position, line, 0);
        if (consumed <= 0)
            break;
        position += static_cast<std::size_t>(consumed);
        line = compiler->currentLine();
    }
    return 0;
}
