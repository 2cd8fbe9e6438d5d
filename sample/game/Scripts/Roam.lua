-- The wanderer's state machine: roaming until it tires, then resting. Read as data by the
-- engine; a stepping state machine would run these.
function OnEnter(fsm)
end

function CreateConditions(fsm)
    fsm:CreateCondition(function() return Serializable.OrbsGathered ~= nil end, "Rest")
end
