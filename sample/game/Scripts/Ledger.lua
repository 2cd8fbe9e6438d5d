-- What the run did, kept in the save data. Numbers only: the save file keeps no booleans.
-- Every script of the game reaches it: it lives in the global table, not in this script's own
-- table (which has the file's name, so the two names differ).
Tally = {}
_G.Tally = Tally

function Tally.Add(key, amount)
    Serializable[key] = (Serializable[key] or 0) + (amount or 1)
end

function Tally.Mark(key)
    Serializable[key] = 1
end

function Tally.Max(key, value)
    if value > (Serializable[key] or 0) then
        Serializable[key] = value
    end
end

-- The pilot plays when nobody does: any key or a connected pad hands the wanderer over.
function Tally.PlayerTookOver()
    if Serializable.PlayerTookOver == 1 then
        return true
    end
    Tally.Add("InputPolls")
    for _, key in ipairs({Input.OE_W, Input.OE_A, Input.OE_S, Input.OE_D, Input.OE_UP, Input.OE_DOWN, Input.OE_LEFT,
                         Input.OE_RIGHT}) do
        if Input.OnKeyDown(key) then
            Tally.Mark("PlayerTookOver")
            return true
        end
    end
    if Input.GetController() and
        (math.abs(Input.GetAxis("Horizontal")) > 0.2 or math.abs(Input.GetAxis("Vertical")) > 0.2) then
        Tally.Mark("PlayerTookOver")
        return true
    end
    return false
end

-- The key that ends a pause, whoever paused the game (the game itself or a lost focus).
function Tally.ResumeKey()
    return Input.OnKeyPressed(Input.OE_SPACE) or Input.OnKeyPressed(Input.OE_ENTER)
end

-- A step towards target of at most step, on the ground plane.
function Tally.StepTowards(from, target, step)
    local d = Math.Vec3(target.x - from.x, 0, target.z - from.z)
    local length = d:Length()
    if length <= step then
        return d, true
    end
    return d:Mul(step / length), false
end
