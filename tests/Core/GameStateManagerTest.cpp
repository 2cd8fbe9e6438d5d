/*
 * Steps GameStateManager by hand and checks how requests travel through it. A call such as
 * LoadLevel or RestartLevel sets the next state; the following RunGSM passes the request on to the
 * Level and moves to Running, while a quit makes RunGSM return false. Until that step the request
 * is still with the manager, where a quit or a new Initialize can replace it.
 */
#include "Core/GameStateManager.h"
#include "System/Task/TaskScheduler.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;

TEST(GameStateManager, StateStepsHandRequestsToTheLevel)
{
    GameStateManager gsm;
    Level& level = gsm.GetLevel();

    // A fresh manager loads "Default" once.
    EXPECT_TRUE(gsm.RunGSM());
    EXPECT_TRUE(level.IfLoadRequested());
    EXPECT_EQ(level.GetRequestedName(), "Default");
    EXPECT_EQ(gsm.GetNextGameState(), GStates::Running);
    EXPECT_EQ(gsm.GetCurrentGameState(), GStates::Running);
    level.LoadLevel("Default"); // stands for the performed load
    EXPECT_TRUE(gsm.RunGSM());

    gsm.LoadLevelAsync("x", nullptr);
    EXPECT_TRUE(gsm.RunGSM());
    EXPECT_EQ(level.GetRequestedName(), "x");

    // A restart reaches the level instead of vanishing into Running.
    EXPECT_FALSE(level.IfRestartRequested());
    gsm.RestartLevel();
    EXPECT_TRUE(gsm.RunGSM());
    EXPECT_TRUE(level.IfRestartRequested());
    EXPECT_EQ(gsm.GetNextGameState(), GStates::Running);

    gsm.QuitGame();
    EXPECT_FALSE(gsm.RunGSM());
    // Quit is lasting: a further step returns false too.
    EXPECT_FALSE(gsm.RunGSM());
    EXPECT_EQ(gsm.GetNextGameState(), GStates::Quit);
}

TEST(GameStateManager, RunLevelTakesOnePendingChange)
{
    GameStateManager gsm;
    TaskScheduler scheduler;
    gsm.Initialize(GStates::Running);
    EXPECT_TRUE(gsm.RunLevel(0.0f, scheduler));
    gsm.SetNextGameState(GStates::Quit);
    // False comes from the call that takes the pending change; the next one finds none and returns
    // true, although the state is still Quit.
    EXPECT_FALSE(gsm.RunLevel(0.0f, scheduler));
    EXPECT_EQ(gsm.GetPreviousGameState(), GStates::Running);
    EXPECT_EQ(gsm.GetCurrentGameState(), GStates::Quit);
    EXPECT_TRUE(gsm.RunLevel(0.0f, scheduler));
}

// What StartGame would drop: a load asked for and not yet handed to the level.
TEST(GameStateManager, KnowsWhetherALoadWaitsToBeHandedOver)
{
    GameStateManager gsm;
    EXPECT_FALSE(gsm.IfLoadRequested()) << "the built-in first load of Default is no one's request";
    gsm.LoadLevel("Levels\\a.lvl");
    EXPECT_TRUE(gsm.IfLoadRequested());
    EXPECT_TRUE(gsm.RunGSM());
    EXPECT_FALSE(gsm.IfLoadRequested()) << "handed to the level";

    gsm.LoadLevelAsync("Levels\\b.lvl", nullptr);
    // No RunGSM comes in between, so the load is still with the manager when the quit overwrites
    // it.
    gsm.QuitGame();
    EXPECT_FALSE(gsm.IfLoadRequested()) << "replaced by the quit";
    gsm.LoadLevel("Levels\\c.lvl");
    gsm.Initialize(GStates::Running);
    EXPECT_FALSE(gsm.IfLoadRequested()) << "dropped by the reset";
}
