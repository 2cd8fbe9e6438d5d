-- The harbour: the wanderer walks to the beacon past the cargo; there the journey ends,
-- the save data is written and the game closes.
--[[Public]] WalkStep = 0.05
--[[Public]] StageFrames = 600
--[[Public]] Beacon = Math.Vec3(0, 0, 0)

local frames = 0
local done = false
local wanderer = nil
local eye = nil
local paused = false
local pausedFrames = 0

local function Say(text)
    local hud = Game.FindObjectWithName("Hud")
    if hud:IsValid() then
        hud:GetGUIObject():SetText(text)
    end
end

function Initialize()
    Tally.Mark("HarborVisited")
    this:GetScriptComponent():RegisterPauseEvent()
    this:GetScriptComponent():RegisterUnpauseEvent()
    this:GetAudioSource():Play()
    local sun = Game.FindObjectWithName("Sun")
    if sun:GetDirectionalLight():GetIfCastShadows() then
        Tally.Mark("SunShadows")
    end
    if Game.FindObjectWithName("Eye"):GetAudioListener() ~= nil then
        Tally.Mark("Listener")
    end
end

function PostInitialize()
    wanderer = Game.FindObjectWithName("Wanderer")
    eye = Game.FindObjectWithName("Eye")
    Game.FindObjectWithName("PauseScreen"):SetEnabled(false)
    Game.FindObjectWithName("ProgressScreen"):SetEnabled(false)
    Say("The beacon")
end

function Update(dt, component)
    frames = frames + 1
    Tally.Add("HarborFrames")
    if this:GetAudioSource():IsPlaying() then
        Tally.Mark("MusicPlaying")
    end
    if done then
        return
    end
    if paused then
        -- The key goes on, or the pilot when nobody plays.
        pausedFrames = pausedFrames + 1
        if Tally.ResumeKey() or (not Tally.PlayerTookOver() and pausedFrames > 45) then
            pausedFrames = 0
            System.Unpause()
        end
        return
    end
    local at = wanderer:GetTransform():GetWorldPosition()
    local arrived = false
    if Tally.PlayerTookOver() then
        local move = Math.Vec3(Input.GetAxis("Horizontal"), 0, Input.GetAxis("Vertical"))
        wanderer:GetCharacterController():Move(move:Mul(WalkStep * 2))
        arrived = Math.Vec3(Beacon.x - at.x, 0, Beacon.z - at.z):Length() < 0.5
    else
        local step
        step, arrived = Tally.StepTowards(at, Beacon, WalkStep)
        wanderer:GetCharacterController():Move(step)
        Tally.Add("Steps")
    end
    eye:GetTransform():LookAtPoint(at, Math.Vec3(0, 1, 0))
    if arrived then
        Tally.Mark("BeaconReached")
    end
    if arrived or frames > StageFrames then
        done = true
        Tally.Mark("EndReached")
        Say("Journey's end")
        System.Serialize()
        System.Terminate()
    end
end

function OnPauseEvent(event)
    paused = true
    Game.FindObjectWithName("PauseScreen"):SetEnabled(true)
end

function OnUnpauseEvent(event)
    paused = false
    Game.FindObjectWithName("PauseScreen"):SetEnabled(false)
end
