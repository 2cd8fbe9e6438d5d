#pragma once

#include <memory>
#include <utility>

namespace OrvaneEngine
{
// A value of any type behind one shared pointer: copies share the held value.
class GenericObject
{
public:
    struct Concept
    {
        virtual ~Concept() = default;
    };

    template <typename T>
    struct Model final : Concept
    {
        explicit Model(T v) : value(std::move(v)) {}
        T value;
    };

    GenericObject() = default;
    template <typename T>
    explicit GenericObject(std::in_place_type_t<T>, T value) : m_object(std::make_shared<Model<T>>(std::move(value)))
    {
    }

    // The held value when it is exactly a T; null otherwise.
    template <typename T>
    T* Get() const
    {
        auto* model = dynamic_cast<Model<T>*>(m_object.get());
        return model ? &model->value : nullptr;
    }

private:
    std::shared_ptr<Concept> m_object;
};
}
