-- An orb spawned in play: it hums and spins until the wanderer gathers it.
--[[Public]] Spin = 90.0

local angle = 0

function Initialize()
    Tally.Add("OrbsStarted")
    this:GetScriptComponent():RegisterCollisionEnter()
end

function Update(dt, component)
    angle = angle + Spin * dt
    this:GetTransform():SetRotation(Math.Vec3(0, angle, 0))
end

function OnCollisionEnter(event)
    Tally.Add("OrbTouches")
end
