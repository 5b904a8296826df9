// The engine test kit, built into this test executable.
#include "AudioModulesFrame/AM_EngineTestKit.cpp"
