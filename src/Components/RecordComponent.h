#pragma once

#include "Components/Component.h"

namespace OrvaneEngine
{
// The base of the component types whose own fields come with their subsystems: it keeps
// the record it was read from, without the keys every pool entry carries ("AttachedID",
// "ID", "Enabled"), and writes it back unchanged, so level and archetype files keep
// their data meanwhile.
class RecordComponent : public Component
{
public:
    // A slot handed out again starts without the old record.
    void Initialize() override { m_record = json::object(); }
    void Destroy() override {}
    json Serialize() const override { return m_record; }
    void Deserialize(const json& record) override { m_record = OwnFields(record); }

    // A pool entry without the keys the pool writes itself.
    static json OwnFields(const json& record);

private:
    json m_record = json::object();
};
}
