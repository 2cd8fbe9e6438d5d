-- Resting until the orbs call again.
function OnEnter(fsm)
end

function CreateConditions(fsm)
    fsm:CreateCondition(function() return false end, "Roam")
end
