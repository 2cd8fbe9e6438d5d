#pragma once

// The whole sound layer: include this to use it.
#include "Platform/Audio/Channel.h"
#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/FmodCommon.h"
#include "Platform/Audio/Sound.h"
#include "Platform/Audio/StudioSystem.h"
#include "Platform/Audio/System.h"
