-- A crate that falls or is pushed: its landings count as the collision system's work.
--[[Public]] Push = Math.Vec3(0, 0, 0)

function Initialize()
    this:GetScriptComponent():RegisterCollisionEnter()
    local body = this:GetRigidbody()
    if Push:Length() > 0 then
        body:AddImpulse(Push)
        Tally.Mark("CratePushed")
    end
end

function Update(dt, component)
    Tally.Max("CrateSpeed", this:GetRigidbody():GetVelocity():Length())
end

function OnCollisionEnter(event)
    Tally.Add("CrateLandings")
end
