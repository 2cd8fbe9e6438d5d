-- Whatever the object carries shows it works: the lantern flickers and chimes, the beam
-- reaches up, the rune glows, the signpost reads.
local frames = 0

function Initialize()
    Tally.Add("SceneryStarted")
    local emitter = this:GetParticleEmitter()
    if emitter ~= nil then
        emitter:Play()
        if emitter:EmissionRate() > 0 then
            Tally.Mark("Particles")
        end
    end
    local line = this:GetLineRenderer()
    if line ~= nil then
        local tint = line:GetTint()
        line:SetTint(Math.Vec4(tint.x, tint.y, tint.z, 0.9))
        Tally.Mark("Line")
    end
    local text = this:GetTextRenderer()
    if text ~= nil and text:Text() ~= "" then
        Tally.Mark("Text")
    end
    local decal = this:GetDecal()
    if decal ~= nil then
        decal:SetTint(Math.Vec4(0.6, 0.85, 1.0, 1.0))
        Tally.Mark("Decal")
    end
    if System.GetFogDensity() > 0 then
        Tally.Mark("Fog")
    end
    if System.GetShadowsEnabled() then
        Tally.Mark("Shadows")
    end
end

function Update(dt, component)
    frames = frames + 1
    local light = this:GetPointLight()
    if light ~= nil then
        light:SetIntensity(2.0 + 0.4 * Math.Sin(frames * 0.2))
        Tally.Mark("PointLight")
    end
    local sound = this:GetAudioSource()
    if sound ~= nil and frames % 120 == 30 then
        sound:Play()
        Tally.Add("Effects3D")
    end
end
