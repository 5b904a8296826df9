/*
 * Checks function lookup, removal, clearing and path splitting on a keyword manager reached
 * through ProbeKeyWords, and the depth counter of ExpScope. Each test builds its own objects, so
 * nothing carries over from one to the next. Symbols and accessors are allocated here and not
 * deleted by the tests; the clearing test counts accessor destructors to show that clear() frees
 * them.
 */
#include "AudioModulesFrame/KeyWordMan.h"

#include "AM_ScriptTestKit.h"
#include "AudioModulesFrame/AMM_ObjectAccessor.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <pthread.h>
#include <string>

using AM_ScriptTest::ProbeKeyWords;

namespace {

// The signature is copied without its terminator, so signatureLength alone tells where it ends:
// "FF" is stored as two bytes with length 2.
AM_Symbol* makeSymbol(const char* name, const char* signature)
{
    auto* symbol = new AM_Symbol;
    std::strncpy(symbol->name, name, AM_Symbol::kMaxNameLength);
    symbol->signatureLength = static_cast<int32_t>(std::strlen(signature));
    std::memcpy(symbol->signature, signature, std::strlen(signature));
    return symbol;
}

// Adds one to a counter held by the test when it is destroyed, so that counter has to outlive the
// accessor.
class CountedAccessor : public AMM_ObjectAccessor {
public:
    explicit CountedAccessor(int* deleted) : deleted(deleted) {}
    ~CountedAccessor() override { ++*deleted; }
    int* deleted;
};

} // namespace

TEST(KeyWordMan, FindsBuiltinsFirstThenTheNewestScriptFunction)
{
    ProbeKeyWords keywords;
    const PScriptFunction* builtin = keywords.findFunction("clamp");
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(std::string(builtin->signature, static_cast<std::size_t>(builtin->signatureLength)), "FFF");
    EXPECT_EQ(builtin->symbol, nullptr);

    // A script function cannot take a built-in's name.
    keywords.registerFunction(makeSymbol("abs", "II"));
    // Built-ins sit in one table with "abs" three entries before "clamp", so this pointer match
    // proves the built-in was returned and not the symbol just registered.
    EXPECT_EQ(keywords.findFunction("abs"), builtin - 3);

    AM_Symbol* older = makeSymbol("f", "FF");
    AM_Symbol* newer = makeSymbol("f", "II");
    keywords.registerFunction(older);
    keywords.registerFunction(newer);
    const PScriptFunction* found = keywords.findFunction("f");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->symbol, newer);
    EXPECT_EQ(found->handler, AM_PScript::jsrHandler());
    EXPECT_EQ(found->signature[0], 'I');
    EXPECT_EQ(keywords.findFunction("g"), nullptr);

    // Drops what was registered after older but keeps older itself, so the name falls back to it.
    keywords.dropFunctionsAfter(older);
    EXPECT_EQ(keywords.findFunction("f")->symbol, older);
    keywords.clear();
    EXPECT_EQ(keywords.findFunction("f"), nullptr);
    EXPECT_EQ(keywords.getFunctionList(), nullptr);
}

TEST(KeyWordMan, ClearDeletesLongChainsAndForgetsTheContext)
{
    // The chains are deleted on a thread with a 64 KiB stack: a deletion
    // that recursed once per element would overflow it.
    struct Job {
        // Declared before keywords and so destroyed after it: accessors deleted by the manager's
        // destructor could still count here.
        int deleted = 0;
        ProbeKeyWords keywords;
    } job;
    // 65536 bytes shared by 5000 elements is about 13 bytes each, too little for one call frame
    // per element.
    for (int i = 0; i < 5000; ++i) {
        job.keywords.registerAccessor(new CountedAccessor(&job.deleted));
        job.keywords.registerFunction(makeSymbol("f", "FF"));
    }
    int context = 0;
    job.keywords.setContext(&context);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      static_cast<Job*>(argument)->keywords.clear();
                      return nullptr;
                  },
                  &job),
              0);
    // The counter may be read only after the join, since the other thread increments it without a
    // lock.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(job.deleted, 5000);
    EXPECT_EQ(job.keywords.getContext(), nullptr);
    EXPECT_EQ(job.keywords.getFunctionList(), nullptr);
}

TEST(KeyWordMan, SplitPathIsBounded)
{
    ProbeKeyWords keywords;
    struct Case {
        std::string path;
        int32_t segments;
    };
    // The limits are eight segments of at most 31 characters; an empty segment anywhere, or an
    // empty path, gives -1.
    const Case cases[] = {
        {"OSC1.Pitch", 2},
        {"a.b.c.d.e.f.g.h", 8},
        {"a.b.c.d.e.f.g.h.i", -1},
        {std::string(31, 'x') + ".y", 2},
        {std::string(32, 'x') + ".y", -1},
        {"a..b", -1},
        {"a.", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(keywords.splitPath(c.path.c_str()), c.segments);
    }
    ASSERT_EQ(keywords.splitPath("Env.Stage@.min"), 3);
    EXPECT_STREQ(keywords.segment(1), "Stage@");
    // Index 3 is one past the last of three segments and reads as an empty string.
    EXPECT_STREQ(keywords.segment(3), "");
    EXPECT_STREQ(keywords.segmentList()[2], "min");
}

TEST(KeyWordMan, ExpScopeCountsItsDepth)
{
    ExpScope scope(nullptr, 1, nullptr);
    EXPECT_TRUE(scope.isOpen());
    EXPECT_FALSE(scope.isMarked());
    EXPECT_TRUE(scope.enter());
    EXPECT_TRUE(scope.leave());  // depth 2 -> 1: still entered
    EXPECT_FALSE(scope.leave()); // depth 1 -> 0
}
