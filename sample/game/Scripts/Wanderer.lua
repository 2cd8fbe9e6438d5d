-- The wanderer strides while it moves; the level says how briskly.
--[[Public]] Stride = "Rest"
--[[Public]] Pace = 1.0
--[[Public]] Wary = false

local last = nil

function Initialize()
    -- The level's values, not these defaults, reach the script before it starts.
    if Pace ~= 1.0 and Stride == "Stride" and Wary then
        Tally.Add("ExposedFromLevel")
    end
    local animation = this:GetAnimation()
    animation:SetSpeed(Pace)
    animation:Play(Stride, 0, 0, 0, true)
    local trail = this:GetTrailRenderer()
    if trail:GetWidth() > 0 then
        Tally.Mark("Trail")
    end
end

function Update(dt, component)
    local animation = this:GetAnimation()
    if animation:IsPlaying() then
        Tally.Max("AnimationFrame", animation:GetCurrentFrame())
    end
    local controller = this:GetCharacterController()
    if controller:IsGrounded() then
        Tally.Mark("Grounded")
    end
    local at = this:GetTransform():GetWorldPosition()
    if last ~= nil then
        Tally.Add("Walked", Math.Vec3(at.x - last.x, 0, at.z - last.z):Length())
    end
    last = at
end
