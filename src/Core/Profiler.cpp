/*
 * Measures named sections and adds up their seconds in one record per type. The Profiler's
 * templates find the record by type and forward to it, doing nothing when Find returns null.
 * Starting a section stamps the clock, and ending it adds the time since that stamp, with both
 * maps guarded by the record's own lock.
 */
#include "Core/Profiler.h"

namespace OrvaneEngine
{
Profiler::~Profiler()
{
    for (auto& entry : m_table)
        delete entry.second;
}

Profiler::PerformanceD* Profiler::Find(TypeInfo type) const
{
    const auto found = m_table.find(type);
    return found == m_table.end() ? nullptr : found->second;
}

void Profiler::PerformanceTables::BeginSection(std::string name)
{
    const Clock::TimePoint now = m_clock->Now();
    std::lock_guard<std::mutex> lock(m_lock);
    totals[name] = 0.0f;
    starts[name] = now;
}

void Profiler::PerformanceTables::ResetSections()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& [name, total] : totals)
        total = 0.0f;
}

void Profiler::PerformanceTables::ResumeSection(std::string name)
{
    const Clock::TimePoint now = m_clock->Now();
    std::lock_guard<std::mutex> lock(m_lock);
    starts[name] = now;
}

void Profiler::PerformanceTables::EndSection(std::string name)
{
    // Read before locking, so waiting for another thread is not counted. Begin at 2 s, end at 5,
    // resume at 7 and end at 8 gives 3 + 1 = 4 seconds.
    const Clock::TimePoint now = m_clock->Now();
    std::lock_guard<std::mutex> lock(m_lock);
    // A name never started counts from the clock's epoch.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - starts[name]);
    totals[name] += static_cast<float>(ns.count()) / static_cast<float>(1e9);
}

float Profiler::PerformanceTables::GetSectionTime(std::string name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!name.empty())
        return totals[name];
    float sum = 0.0f;
    for (const auto& [section, seconds] : totals)
        sum += seconds;
    return sum;
}
}
