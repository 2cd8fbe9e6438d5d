#pragma once

#include "Core/TypeInfo.h"
#include "Platform/Clock.h"
#include "Platform/ConcurrentUnorderedMap.h"

#include <map>
#include <mutex>
#include <string>

namespace OrvaneEngine
{
// Named time sections per engine type. The table of types is filled at start-up, before
// the workers exist; sections are then timed from the main thread and from worker tasks.
class Profiler
{
public:
    // One record per profiled type, reached through the table.
    struct PerformanceD
    {
        virtual ~PerformanceD() = default;
        // Resets the total and starts the section.
        virtual void BeginSection(std::string name) = 0;
        // Starts the section again; the next end adds to its total.
        virtual void ResumeSection(std::string name) = 0;
        virtual void EndSection(std::string name) = 0;
        // Every total back to zero; the sections stay.
        virtual void ResetSections() = 0;
        // Seconds; the empty name sums every section.
        virtual float GetSectionTime(std::string name) = 0;
    };

    // Every record behaves the same; the type only selects the table entry.
    struct PerformanceTables : PerformanceD
    {
        explicit PerformanceTables(Clock& clock) : m_clock(&clock) {}

        void BeginSection(std::string name) override;
        void ResumeSection(std::string name) override;
        void EndSection(std::string name) override;
        void ResetSections() override;
        float GetSectionTime(std::string name) override;

        std::map<std::string, float> totals;
        std::map<std::string, Clock::TimePoint> starts;

    private:
        // A first use of a name inserts into the tables, from any thread.
        std::mutex m_lock;
        Clock* m_clock;
    };

    template <typename T>
    struct PerformanceData : PerformanceTables
    {
        using PerformanceTables::PerformanceTables;
    };

    using Table = ConcurrentUnorderedMap<TypeInfo, PerformanceD*, TypeInfoHasher>;

    Profiler() : Profiler(Clock::Steady()) {}
    explicit Profiler(Clock& clock) : m_table(8), m_clock(&clock) {}
    ~Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // Start-up only. A type registered twice keeps its first record.
    template <typename T>
    void Register()
    {
        const TypeInfo type(typeid(T));
        if (m_table.find(type) == m_table.end())
            m_table.insert({type, new PerformanceData<T>(*m_clock)});
    }

    // A type that was never registered is not timed: the table stays as start-up left it.
    template <typename T>
    void BeginSection(std::string name)
    {
        if (PerformanceD* data = Find(typeid(T)))
            data->BeginSection(std::move(name));
    }
    template <typename T>
    void ResumeSection(std::string name)
    {
        if (PerformanceD* data = Find(typeid(T)))
            data->ResumeSection(std::move(name));
    }
    template <typename T>
    void EndSection(std::string name)
    {
        if (PerformanceD* data = Find(typeid(T)))
            data->EndSection(std::move(name));
    }

    template <typename T>
    void ResetSections()
    {
        if (PerformanceD* data = Find(typeid(T)))
            data->ResetSections();
    }

    // What the editor host reads the totals through.
    const Table& GetTable() const { return m_table; }

private:
    PerformanceD* Find(TypeInfo type) const;

    Table m_table;
    Clock* m_clock;
};
}
