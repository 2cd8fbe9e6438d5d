/*
 * Runs the Lua helpers that scripts find ready in their state (queues, sub-environments, script
 * loading, tweens and random choice) and checks their results from C++. Chunks leave their results
 * in Lua globals, which later expressions read in the same state, so the set-up chunk of a test
 * has to succeed first. The last two tests check properties over many steps instead of fixed
 * answers.
 */
#include "Support/ScriptFixture.h"

#include <deque>
#include <random>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
using ScriptPrelude = ScriptFixture;

TEST_F(ScriptPrelude, EdgeCases)
{
    // Has to exist before the chunk below loads it. Its single global shows which table a load ran
    // the file into.
    WriteScript("Evaluate.lua", "answer = 42");
    ASSERT_EQ(Run(R"(
        q = Queue.new(); Queue.push(q, 'a'); Queue.push(q, 'b')
        popped = Queue.pop(q) .. Queue.pop(q)
        owner = {}
        first = createSubEnvironment('A', owner); first.x = 1
        second = createSubEnvironment('A', owner)
        missing = loadScriptAsMember('Scripts\\Missing.lua', 'Missing.lua', owner)
        loaded = loadScriptAsMember('Scripts\\Evaluate.lua', 'Evaluate.lua', owner)
        loaded.extra = true
        reloaded = loadScriptAsMember('Scripts\\Evaluate.lua', 'Evaluate.lua', owner)
        taken = loadScriptAsMember('Scripts\\Evaluate.lua', 'Evaluate', owner)
        fsm = loadScriptAsMember('Scripts\\Evaluate.lua', nil, nil)
        function pair(a, b) return a * 10 + b end
        outer = { name = 'outer' }
        inner = createSubEnvironment('inner', outer)
    )"),
              "");
    // The queue's first index is 2 after two pops, so it moves on and is not reset when the queue
    // runs empty. Tween.linear at time 4 of 4 gives 3 + 10 = 13, and the sine at half time gives
    // half of 10. RandomIndex(1, 1) returns the excluded index because there is no other.
    ExpectValues({
        {"Queue.empty(q)", "true"},
        {"q.first", "2"},
        {"popped", "ab"},
        {"RandomIndex(1, 1)", "1"},
        {"RandomIndex(2, 1)", "2"},
        // Nothing to choose from: no draw from an empty range.
        {"RandomIndex(0, 1)", "1"},
        {"RandomIndex(-4)", "1"},
        {"Tween.linear(0, 3, 10, 4)", "3.0"},
        {"Tween.linear(4, 3, 10, 4)", "13.0"},
        {"Tween.sinEaseInOut(2, 0, 10, 4)", "5.0"},
        {"first == second", "true"},
        {"second.x", "nil"},
        {"owner.A == first", "true"},
        {"type(missing)", "string"},
        {"rawget(owner, 'Missing')", "nil"},
        {"loaded == owner.Evaluate", "true"},
        {"owner.Evaluate.answer", "42"},
        // Loading again empties the table and runs the file into it; the name is taken
        // only when the owner chain has a value under it as passed.
        {"reloaded == loaded and loaded.extra == nil", "true"},
        {"taken", "nil"},
        {"fsm == _G and answer == 42", "true"},
        {"Bind(pair, {1, 2})()", "12"},
        {"inner.name", "outer"},
        {"inner('name')", "outer"},
        {"RawGet({[0] = 'zero'})", "zero"},
        {"Setup()", "nil"},
        {"type(Serializable)", "table"},
    });
}

TEST_F(ScriptPrelude, ErrorsAndAssertions)
{
    const struct
    {
        const char* code;
        const char* error; // a part of the message
    } cases[] = {
        {"Queue.pop(Queue.new())", "test:1: list is empty"},
        {"createSubEnvironment(5)", "Argument newTableName is not a string"},
        {"loadScriptAsMember(nil, 'A.lua')", "Argument filePath is not a string"},
        // The owner is read before the name is checked.
        {"createSubEnvironment(5, 7)", "bad argument #1 to 'rawget' (table expected, got number)"},
        {"AssertAndTrace(false, 'why')", "assertion failed!"},
    };
    for (const auto& c : cases)
    {
        const std::string error = Run(c.code);
        // Looks for a part of the message, since the full text can also carry a position or a
        // trace.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
    EXPECT_EQ(Run("AssertAndTrace(true, 'fine'); PrintInfo({1, x = 2})"), "");
}

TEST_F(ScriptPrelude, RandomIndexNeverRepeatsThePreviousOne)
{
    // With 2 excluded only 1 and 3 are left, and 500 draws make it all but certain that both turn
    // up.
    ASSERT_EQ(Run(R"(
        seen = {}
        for i = 1, 500 do
            local index = RandomIndex(3, 2)
            assert(index ~= 2 and index >= 1 and index <= 3)
            seen[index] = true
        end
    )"),
              "");
    EXPECT_EQ(Text("seen[1] and seen[3]"), "true");
}

TEST_F(ScriptPrelude, QueueFollowsAModelQueue)
{
    // A fixed seed gives the same sequence on every run, so a failing step can be repeated.
    std::mt19937 random(7);
    std::deque<int> model;
    ASSERT_EQ(Run("q = Queue.new()"), "");
    for (int step = 0; step < 400; ++step)
    {
        // Pushes when the model is empty, because popping an empty queue is a script error.
        // Otherwise about two steps in three push, so the queue tends to grow.
        if (model.empty() || random() % 3 != 0)
        {
            // Step numbers do not repeat, so a value popped out of order cannot pass for the right
            // one.
            model.push_back(step);
            ASSERT_EQ(Run("Queue.push(q, " + std::to_string(step) + ")"), "");
        }
        else
        {
            ASSERT_EQ(Text("Queue.pop(q)"), std::to_string(model.front()));
            model.pop_front();
        }
        ASSERT_EQ(Text("Queue.empty(q)"), model.empty() ? "true" : "false");
    }
}
}
