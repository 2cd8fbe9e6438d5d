/*
 * Pins down the state a loading handle shows its users: a done flag, a proceed flag, a progress
 * value and the loader thread it can hold. Reported progress differs from stored progress until
 * the objects are loaded, and several tests rest on that rule. Reset and SwapThread both put the
 * handle back to "not done", and the last test covers a handle destroyed while its loader still
 * runs.
 */
#include "System/Task/AsyncOperation.h"

#include "Support/ScopedBuildKind.h"
#include "Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace OrvaneEngine;

TEST(AsyncOperation, StartsIdleWithEveryFieldSet)
{
    AsyncOperation operation;
    EXPECT_TRUE(operation.IfDone());
    EXPECT_FALSE(operation.GetIfProceed());
    EXPECT_FLOAT_EQ(operation.GetProgress(), 0.0f);
    EXPECT_EQ(operation.GetRoot(), nullptr);
}

TEST(AsyncOperation, InitializeAndReset)
{
    AsyncOperation operation;
    operation.Reset();
    operation.Initialize(nullptr);
    EXPECT_TRUE(operation.IfDone());

    operation.Proceed();
    operation.Reset();
    EXPECT_FALSE(operation.IfDone());
    EXPECT_FALSE(operation.GetIfProceed());
    // Reset stored 1.0, and 0.1 is held back while the objects are not loaded.
    EXPECT_FLOAT_EQ(operation.GetProgress(), 0.9f);

    operation.Proceed();
    EXPECT_TRUE(operation.GetIfProceed());
    operation.SetIfProceed(false);
    EXPECT_FALSE(operation.GetIfProceed());
}

TEST(AsyncOperation, ResetProgressDependsOnTheDeliverable)
{
    const struct
    {
        OrvaneEngine::BuildKind kind;
        float stored, reported;
    } cases[] = {{OrvaneEngine::BuildKind::SharedLibrary, 1.0f, 0.9f}, {OrvaneEngine::BuildKind::GameProgram, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        OrvaneTest::ScopedBuildKind kind(c.kind);
        AsyncOperation operation;
        // Raised first so that Reset has to lower it: were it still up, the shared library row
        // would report 1.0 instead of 0.9.
        operation.SetObjectsLoaded(true);
        operation.SetProgress(0.5f);
        operation.Reset();
        EXPECT_FLOAT_EQ(operation.GetProgress(), c.reported);
        // With the flag up again nothing is held back, so the stored value itself shows.
        operation.SetObjectsLoaded(true);
        EXPECT_FLOAT_EQ(operation.GetProgress(), c.stored);
    }
}

TEST(AsyncOperation, ReportedProgress)
{
    // Not loaded, the report is the stored value less 0.1 and not below 0: 0.5 gives 0.4 and 0.05
    // gives 0. Loaded, it is the stored value limited to 0 to 1.
    const struct
    {
        float stored;
        bool objectsLoaded;
        float reported;
    } cases[] = {{0.05f, false, 0.0f}, {0.5f, false, 0.4f}, {1.0f, false, 0.9f},
                 {1.0f, true, 1.0f},   {0.5f, true, 0.5f},   {1.5f, true, 1.0f}, {-0.2f, true, 0.0f}};
    AsyncOperation operation;
    for (const auto& c : cases)
    {
        operation.SetProgress(c.stored);
        operation.SetObjectsLoaded(c.objectsLoaded);
        EXPECT_FLOAT_EQ(operation.GetProgress(), c.reported) << c.stored << (c.objectsLoaded ? " loaded" : "");
    }
}

TEST(AsyncOperation, SwapThreadResetsAndExchanges)
{
    AsyncOperation operation;
    std::thread empty;
    operation.SwapThread(empty);
    EXPECT_FALSE(empty.joinable());
    EXPECT_FALSE(operation.IfDone());
    EXPECT_FLOAT_EQ(operation.GetProgress(), 0.9f);

    std::thread worker([] {});
    operation.SwapThread(worker);
    EXPECT_FALSE(worker.joinable());
    // The thread must return here to be joined; destroying a joinable std::thread ends the
    // program.
    operation.SwapThread(worker); // and back
    ASSERT_TRUE(worker.joinable());
    worker.join();
}

// A loader still waiting for proceed must neither hang nor kill the handle's owner.
TEST(AsyncOperationConcurrency, DestroyingTheHandleDetachesAWaitingLoader)
{
    // Static, because the detached thread may still read these after the block has ended.
    static std::atomic<bool> release{false};
    static std::atomic<bool> finished{false};
    {
        AsyncOperation operation;
        std::thread loader([] {
            while (!release.load())
                std::this_thread::yield();
            finished.store(true);
        });
        operation.SwapThread(loader);
    }
    // Released after the handle is gone, so a destructor that joined the loader would hang before
    // this line.
    release.store(true);
    EXPECT_TRUE(OrvaneTest::WaitUntil([] { return finished.load(); }, std::chrono::seconds(10)));
}
