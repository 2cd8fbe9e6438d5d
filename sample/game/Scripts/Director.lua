-- The meadow: orbs spawn along the wanderer's path, it gathers them, rests at the lantern
-- (the pause screen) and walks on while the harbour loads behind the progress screen.
--[[Public]] OrbCount = 3
--[[Public]] NextLevel = "Harbor"
--[[Public]] WalkStep = 0.06
--[[Public]] RestFrames = 45
--[[Public]] StageFrames = 900
--[[Public]] LegFrames = 150

local stage = "spawn"
local frames = 0
local orbs = {}
local route = {}
local leg = 1
local legFrames = 0
local operation = nil
local wanderer = nil
local eye = nil
local paused = false
local pausedFrames = 0

local function Show(name, text)
    local gui = Game.FindObjectWithName(name)
    if gui:IsValid() then
        gui:SetEnabled(text ~= nil)
        if text ~= nil then
            gui:GetGUIObject():SetText(text)
            Tally.Add("Messages")
        end
    end
end

local function Enter(next)
    stage = next
    frames = 0
end

-- The orbs in turn, then the path grid's way from the last orb to the lantern.
local function PlanRoute()
    route = {}
    for _, orb in ipairs(orbs) do
        route[#route + 1] = orb.position
    end
    -- Made in play, when its mesh is loaded: the grid takes its cells from it.
    local grid = Game.CreateArchetypeAtPosition("Paths", Math.Vec3(0, -0.05, 0)):GetGrid()
    local from = orbs[#orbs].position
    local path = grid:PathFind(from, Game.FindObjectWithName("Lantern"):GetTransform():GetWorldPosition())
    Tally.Max("PathPoints", path:Size())
    for i = 0, path:Size() - 1 do
        local p = path:At(i)
        route[#route + 1] = Math.Vec3(p.x, from.y, p.z)
    end
    leg = 1
end

local function Gather()
    local at = wanderer:GetTransform():GetWorldPosition()
    for _, orb in ipairs(orbs) do
        if not orb.gathered and Math.Vec3(orb.position.x - at.x, 0, orb.position.z - at.z):Length() < 0.75 then
            orb.gathered = true
            Tally.Add("OrbsGathered")
            local chime = orb.object:GetAudioSource()
            if chime ~= nil then
                chime:PlayAtPosition(orb.position)
                Tally.Add("Chimes")
            end
            orb.object:Destroy()
        end
    end
end

local function Walk()
    if Tally.PlayerTookOver() then
        local move = Math.Vec3(Input.GetAxis("Horizontal"), 0, Input.GetAxis("Vertical"))
        wanderer:GetCharacterController():Move(move:Mul(WalkStep * 2))
        return
    end
    local target = route[leg]
    if target == nil then
        return
    end
    local step, arrived = Tally.StepTowards(wanderer:GetTransform():GetWorldPosition(), target, WalkStep)
    wanderer:GetCharacterController():Move(step)
    Tally.Add("Steps")
    legFrames = legFrames + 1
    -- Something in the way: the pilot tries the next point rather than push for ever.
    if arrived or legFrames > LegFrames then
        leg = leg + 1
        legFrames = 0
    end
end

local function Follow()
    local at = wanderer:GetTransform():GetWorldPosition()
    eye:GetTransform():SetWorldPosition(Math.Vec3(at.x, at.y + 5, at.z - 9))
    eye:GetTransform():LookAtPoint(at, Math.Vec3(0, 1, 0))
end

function Initialize()
    -- The save data of earlier runs first: the run count goes on from there, and what the
    -- last run reached is kept apart from this run's record.
    System.Deserialize()
    local runs = Serializable.Runs or 0
    local ended = Serializable.EndReached or 0
    for key in pairs(Serializable) do
        Serializable[key] = nil
    end
    Serializable.Runs = runs + 1
    Serializable.EndedBefore = ended
    Serializable.EndReached = 0
    Tally.Mark("MeadowVisited")
    local script = this:GetScriptComponent()
    script:RegisterPauseEvent()
    script:RegisterUnpauseEvent()
    script:RegisterGamepadConnectEvent()
    script:RegisterWindowCloseEvent()
    this:GetAudioSource():Play()
end

function PostInitialize()
    wanderer = Game.FindObjectWithName("Wanderer")
    eye = Game.FindObjectWithName("Eye")
    Show("PauseScreen", nil)
    Show("ProgressScreen", nil)
end

function Update(dt, component)
    frames = frames + 1
    Tally.Add("MeadowFrames")
    if Input.GetController() then
        Tally.Mark("PadSeen")
    end
    if paused and stage ~= "rest" then
        -- Paused from outside (the window lost its focus): the key goes on, or the pilot
        -- when nobody plays.
        pausedFrames = pausedFrames + 1
        if Tally.ResumeKey() or (not Tally.PlayerTookOver() and pausedFrames > RestFrames) then
            pausedFrames = 0
            System.Unpause()
        end
        Follow()
        return
    end
    if stage == "spawn" then
        for i = 1, OrbCount do
            local position = Math.Vec3(-3 + 2.5 * i, 0.6, -2 + 1.5 * i)
            local object = Game.CreateArchetypeAtPosition("Orb", position)
            orbs[#orbs + 1] = {object = object, position = position, gathered = false}
            Tally.Add("OrbsSpawned")
        end
        PlanRoute()
        Show("Hud", "Gather the orbs")
        Enter("gather")
    elseif stage == "gather" then
        Walk()
        Gather()
        if Serializable.OrbsGathered == OrbCount or frames > StageFrames then
            Show("Hud", "Rest a while")
            System.Pause()
            Enter("rest")
        end
    elseif stage == "rest" then
        -- Paused: time stands still, the frames go on. A key ends the rest, or the pilot does.
        if Tally.ResumeKey() or (not Tally.PlayerTookOver() and frames > RestFrames) then
            System.Unpause()
            Enter("leave")
        end
    elseif stage == "leave" then
        if frames == 2 then
            operation = System.LoadLevelAsync(NextLevel)
            Show("ProgressScreen", "The harbour: 0%")
            Tally.Mark("AsyncRequested")
        elseif operation ~= nil then
            local progress = operation:Progress()
            Tally.Max("LoadProgress", progress)
            Show("ProgressScreen", string.format("The harbour: %d%%", math.floor(progress * 100)))
            if operation:IfDone() then
                Tally.Mark("AsyncDone")
                operation:Proceed()
                operation = nil
            end
        end
    end
    Follow()
end

function OnPauseEvent(event)
    paused = true
    Tally.Add("Pauses")
    Show("PauseScreen", "Resting - press space")
end

function OnUnpauseEvent(event)
    paused = false
    Tally.Add("Resumes")
    Show("PauseScreen", nil)
end

function OnGamepadConnect(event)
    Tally.Mark("PadSeen")
end

function OnWindowClose(event)
    System.Serialize()
end
