// Math with its vector classes, the shape classes OBB, Sphere and Quaternion, Random and Color.
#include "System/Script/ScriptBindings.h"

#include "Core/OEException.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/Math/Color.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/OBB.h"
#include "System/Math/OEMath.h"
#include "System/Math/OEMathFormulas.h"
#include "System/Math/Quaternion.h"
#include "System/Math/Random.h"
#include "System/Math/Sphere.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"

#include <cmath>
#include <limits>
#include <vector>

namespace OrvaneEngine
{
namespace
{
constexpr float kEpsilon = 0.001f;

[[noreturn]] void Refuse(const char* message)
{
    throw OEException(OEException::SCRIPT_ERROR, message);
}

float ScriptClamp(float v, float lo, float hi)
{
    // The engine's clamp treats lo above hi as a broken invariant.
    if (hi < lo)
        Refuse("Math.Clamp: lo is greater than hi");
    return Clamp(v, lo, hi);
}

int FloatToInt(float f)
{
    const float whole = std::trunc(f);
    // Outside int (NaN and the infinities too) the conversion has no value.
    if (!(whole >= static_cast<float>(std::numeric_limits<int>::min()) &&
          whole < -static_cast<float>(std::numeric_limits<int>::min())))
        Refuse("Math.FloatToInt: the number has no integer part within range");
    return static_cast<int>(whole);
}

// The three columns: the box's axes.
std::vector<Vec3> Axes(const OBB& box)
{
    const Mat3x3 rotation = box.GetRotation();
    return {rotation.GetCol3(0), rotation.GetCol3(1), rotation.GetCol3(2)};
}

void AddVec2(const LuaBind::Namespace& math)
{
    using Binary = Vec2 (Vec2::*)(const Vec2&) const;
    using Scalar = Vec2 (Vec2::*)(float) const;
    using Unary = Vec2 (Vec2::*)() const;
    math.BeginClass<Vec2>("Vec2")
        .AddConstructor<float, float>()
        .AddFunction("Add", static_cast<Binary>(&Vec2::operator+))
        .AddFunction("Sub", static_cast<Binary>(&Vec2::operator-))
        .AddFunction("Negate", static_cast<Unary>(&Vec2::operator-))
        .AddFunction("Mul", static_cast<Scalar>(&Vec2::operator*))
        .AddFunction("Div", static_cast<Scalar>(&Vec2::operator/))
        .AddFunction("__add", static_cast<Binary>(&Vec2::operator+))
        .AddFunction("__sub", static_cast<Binary>(&Vec2::operator-))
        .AddFunction("__unm", static_cast<Unary>(&Vec2::operator-))
        .AddFunction("__mul", static_cast<Scalar>(&Vec2::operator*))
        .AddFunction("__div", static_cast<Scalar>(&Vec2::operator/))
        .AddFunction("AddOn", &Vec2::operator+=)
        .AddFunction("SubOn", &Vec2::operator-=)
        .AddFunction("MulOn", &Vec2::operator*=)
        .AddFunction("DivOn", &Vec2::operator/=)
        .AddFunction("ComponentDiv", &Vec2::ComponentDiv)
        .AddFunction("Equals", &Vec2::operator==)
        .AddFunction("NEquals", &Vec2::operator!=)
        .AddFunction("Normalize", &Vec2::Normalize)
        .AddFunction("Rotate", &Vec2::Rotate)
        .AddProperty("x", &Vec2::x)
        .AddProperty("y", &Vec2::y);
    // Opened over the class table: these are called as Math.Vec2.Dot(a, b).
    math.BeginNamespace("Vec2")
        .AddFunction("Dot", &Vec2DotProduct)
        .AddFunction("Magnitude", &Vec2Magnitude)
        .AddFunction("SquareLength", &Vec2SquareLength)
        .AddFunction("Project", &Vec2Project)
        .AddFunction("Cross", &Vec2CrossProductMag);
    math.BeginNamespace("Point").AddFunction("Distance", &Vec2Distance).AddFunction("SquareDistance",
                                                                                   &Vec2SquareDistance);
}

void AddVec3(const LuaBind::Namespace& math)
{
    using Binary = Vec3 (Vec3::*)(const Vec3&) const;
    using Scalar = Vec3 (Vec3::*)(float) const;
    using Unary = Vec3 (Vec3::*)() const;
    math.BeginClass<Vec3>("Vec3")
        .AddConstructor<float, float, float>()
        .AddFunction("Add", static_cast<Binary>(&Vec3::operator+))
        .AddFunction("Sub", static_cast<Binary>(&Vec3::operator-))
        .AddFunction("Negate", static_cast<Unary>(&Vec3::operator-))
        .AddFunction("Mul", static_cast<Scalar>(&Vec3::operator*))
        .AddFunction("Div", static_cast<Scalar>(&Vec3::operator/))
        .AddFunction("Cross", &Vec3::operator^)
        .AddFunction("Rotate", &Vec3::Rotate)
        .AddFunction("__add", static_cast<Binary>(&Vec3::operator+))
        .AddFunction("__sub", static_cast<Binary>(&Vec3::operator-))
        .AddFunction("__unm", static_cast<Unary>(&Vec3::operator-))
        .AddFunction("__mul", static_cast<Scalar>(&Vec3::operator*))
        .AddFunction("__div", static_cast<Scalar>(&Vec3::operator/))
        .AddFunction("__pow", &Vec3::operator^)
        .AddFunction("AddOn", &Vec3::operator+=)
        .AddFunction("SubOn", &Vec3::operator-=)
        .AddFunction("MulOn", &Vec3::operator*=)
        .AddFunction("DivOn", &Vec3::operator/=)
        .AddFunction("Equals", &Vec3::operator==)
        .AddFunction("NEquals", &Vec3::operator!=)
        .AddFunction("Normalize", &Vec3::Normalize)
        .AddProperty("x", &Vec3::x)
        .AddProperty("y", &Vec3::y)
        .AddProperty("z", &Vec3::z)
        .AddFunction("GetAbs", &Vec3::GetAbs)
        .AddFunction("Length", &Vec3::Length)
        .AddFunction("SquareLength", &Vec3::LengthSqr)
        .AddFunction("Rotate", &Vec3::Rotate);
    math.BeginNamespace("Vec3")
        .AddFunction("Dot", [](const Vec3& a, const Vec3& b) { return Dot(a, b); })
        .AddFunction("Cross", [](const Vec3& a, const Vec3& b) { return Cross(a, b); });
}

void AddVec4(const LuaBind::Namespace& math)
{
    using Binary = Vec4 (Vec4::*)(const Vec4&) const;
    using Scalar = Vec4 (Vec4::*)(float) const;
    using Unary = Vec4 (Vec4::*)() const;
    using InPlace = Vec4& (Vec4::*)(const Vec4&);
    math.BeginClass<Vec4>("Vec4")
        .AddConstructor<float, float, float, float>()
        .AddProperty("x", &Vec4::x)
        .AddProperty("y", &Vec4::y)
        .AddProperty("z", &Vec4::z)
        .AddProperty("w", &Vec4::w)
        .AddFunction("Add", static_cast<Binary>(&Vec4::operator+))
        .AddFunction("Sub", static_cast<Binary>(&Vec4::operator-))
        .AddFunction("Negate", static_cast<Unary>(&Vec4::operator-))
        .AddFunction("Mul", static_cast<Scalar>(&Vec4::operator*))
        .AddFunction("Div", static_cast<Scalar>(&Vec4::operator/))
        .AddFunction("__add", static_cast<Binary>(&Vec4::operator+))
        .AddFunction("__sub", static_cast<Binary>(&Vec4::operator-))
        .AddFunction("__unm", static_cast<Unary>(&Vec4::operator-))
        .AddFunction("__mul", static_cast<Scalar>(&Vec4::operator*))
        .AddFunction("__div", static_cast<Scalar>(&Vec4::operator/))
        .AddFunction("AddOn", static_cast<InPlace>(&Vec4::operator+=))
        .AddFunction("SubOn", static_cast<InPlace>(&Vec4::operator-=))
        .AddFunction("MulOn", &Vec4::operator*=)
        .AddFunction("DivOn", &Vec4::operator/=)
        .AddFunction("Equals", &Vec4::operator==);
}
}

void RegisterMathBindings(lua_State* L)
{
    LuaBind::Namespace math = LuaBind::GetGlobalNamespace(L).BeginNamespace("Math");
    AddVec2(math);
    AddVec3(math);
    math.BeginClass<Mat4x4>("Mat4");
    AddVec4(math);
    math.AddFunction("Lerp", [](float a, float b, float t) { return Lerp(a, b, t); })
        .AddFunction("Clamp", &ScriptClamp)
        .AddFunction("Ceil", &OEMath::ceiling)
        .AddFunction("Floor", &OEMath::flooring)
        .AddFunction("Cos", &OEMath::cos)
        .AddFunction("Sin", &OEMath::sin)
        .AddFunction("Tan", &OEMath::tan)
        .AddFunction("aCos", &OEMath::acos)
        .AddFunction("aSin", &OEMath::asin)
        .AddFunction("aTan", &OEMath::atan)
        .AddFunction("CosDeg", &OEMath::cosDeg)
        .AddFunction("SinDeg", &OEMath::sinDeg)
        .AddFunction("TanDeg", &OEMath::tanDeg)
        .AddFunction("DegToRad", static_cast<float (*)(float)>(&OEMath::degToRad))
        .AddFunction("RadToDeg", &OEMath::radToDeg)
        .AddProperty("PI", &OEMath::kPi)
        .AddProperty("Epsilon", &kEpsilon)
        .AddFunction("FloatToInt", &FloatToInt);

    const LuaBind::Namespace global = LuaBind::GetGlobalNamespace(L);
    global.BeginClass<OBB>("OBB")
        .AddFunction("Scale", &OBB::GetScale)
        .AddFunction("Rotation", &Axes)
        .AddFunction("Position", &OBB::GetPosition)
        .AddFunction("SetScale", &OBB::SetScale)
        .AddFunction("SetRotation", static_cast<void (OBB::*)(const Vec3&)>(&OBB::SetRotation))
        .AddFunction("SetPosition", &OBB::SetPosition);
    // Types scripts only pass on.
    global.BeginClass<Sphere>("Sphere");
    global.BeginClass<Quaternion>("Quaternion");

    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Random")
        .AddFunction("RandomInteger", &RandomInteger)
        .AddFunction("RandomIntegerRange", &RandomIntegerRange)
        .AddFunction("RandomFloat", &RandomFloat)
        .AddFunction("RandomFloatRange", &RandomFloatRange);
}

void RegisterColorBindings(lua_State* L)
{
    LuaBind::GetGlobalNamespace(L)
        .BeginClass<Color>("Color")
        .AddConstructor<float, float, float, float>()
        .AddProperty("R", &Color::r)
        .AddProperty("G", &Color::g)
        .AddProperty("B", &Color::b)
        .AddProperty("A", &Color::a);
}
}
