#pragma once
// The actions of the trigger that follows the main character's death: wait,
// show the death text, wait, end the mission on the death screen.

class Trigger;

/// Appends the four actions of the death trigger.
void addDeathSequence(Trigger& trigger);
