#include "Core/Level.h"

#include "Components/Animation.h"
#include "Components/AudioSource.h"
#include "Components/Decal.h"
#include "Components/GUIObject.h"
#include "Components/LineRenderer.h"
#include "Components/MeshRenderer.h"
#include "Components/ParticleEmitter.h"
#include "Components/ScriptComponent.h"
#include "Components/TextRenderer.h"
#include "Core/GameStateManager.h"
#include "Core/BuildKind.h"
#include "Core/JsonFile.h"
#include "Core/OEGORef.h"
#include "Core/Orvane.h"
#include "System/Event/LoadingEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/AudioManager.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "Components/Mesh.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Skybox.h"
#include "System/Graphics/Texture.h"
#include "Platform/PlatformFile.h"
#include "Platform/PlatformPath.h"
#include "System/Script/ScriptManager.h"
#include "System/Task/AsyncOperation.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <iostream>
#include <iterator>

namespace OrvaneEngine
{
namespace
{
// What a game level's "Resources" lists, in the order they are queued.
struct ResourceList
{
    const char* key;
    const char* folder;
    void (ResourceManager::*load)(const std::string&);
};
const ResourceList kResourceLists[] = {
    {"Models", "Assets\\art\\", &ResourceManager::LoadAsync<Model>},
    {"Fonts", "Assets\\font\\", &ResourceManager::LoadAsync<Font>},
    {"Textures", "Assets\\texture\\", &ResourceManager::LoadAsync<Texture>},
    {"Audio", "Assets\\sound\\", &ResourceManager::LoadAsync<Audio>},
    {"Materials", "Assets\\material\\", &ResourceManager::LoadAsync<Material>},
};
// Every folder in here is one skybox, its faces inside.
const std::string kSkyboxFolder = "Assets\\skybox\\";

bool EndsWithDds(const std::string& name)
{
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".dds") == 0;
}

// Raised again as a game load begins: a sync between the request and this frame's end (a
// load that finished then) has ended the initial load the request opened, and this level's
// own load must still end it.
void RaiseInitialLoad(ResourceManager& resources)
{
    if (IsGameBuild())
        resources.SetIfInitialLoad(true);
}

template <typename T, typename Collect>
void ForEachLive(GameObjectFactory& factory, Collect&& collect)
{
    if (Factory<T>* pool = factory.FindComponentPool<T>())
        for (const T& component : *pool)
            if (component.GetIfAlive())
                collect(component);
}
}

Level::Level() = default;

Level::~Level()
{
    StopLoader();
}

// Input, collision, the state machines and the system list are not needed to load a level.
void Level::SetupLevel(GameStateManager* gsm, ResourceManager* resources, GameObjectFactory* factory, Input*,
                       Graphics* graphics, CollisionSystem*, ScriptManager* scripts, AudioManager* audio, FSMSystem*,
                       std::vector<System*>*)
{
    m_gsm = gsm;
    m_resources = resources;
    m_factory = factory;
    m_graphics = graphics;
    m_scripts = scripts;
    m_audio = audio;
}

bool Level::LoadLevel(std::string const& name)
{
    m_loadRequested = true;
    m_async = false;
    m_requestedName = name;
    return true;
}

bool Level::LoadLevelAsync(std::string const& name)
{
    m_loadRequested = true;
    m_async = true;
    m_requestedName = name;
    return true;
}

bool Level::RestartLevel()
{
    m_restartRequested = true;
    return true;
}

void Level::Initialize()
{
    m_scripts->StartLevelScripts();
}

void Level::Render()
{
    m_graphics->ClearBackground();
    m_graphics->Render();
}

EventManager* Level::GetSystemEventManager()
{
    return m_factory->GetSystemEventManager();
}

// Both sections read as null when missing, as the section readers expect.
static json const& Section(json const& document, const char* key)
{
    static const json none;
    const auto found = document.find(key);
    return found == document.end() ? none : *found;
}

bool Level::ReadDocument(std::string const& path, json& document) const
{
    std::string error;
    if (ReadJsonFile(path, document, error) != JsonReadResult::Ok)
    {
        std::cout << "Level Error : " << error << std::endl;
        return false;
    }
    if (!document.is_object())
    {
        std::cout << "Level Error : " << path << " is not a level document" << std::endl;
        return false;
    }
    // Both sections are checked before anything changes, on either load path.
    try
    {
        Graphics::CheckLevelSection(Section(document, "Graphics"));
        m_factory->CheckSection(Section(document, "GameObjectFactory"));
    }
    catch (const std::exception& e)
    {
        std::cout << "Level Error : " << path << " : " << e.what() << std::endl;
        return false;
    }
    return true;
}

void Level::FinishLoad(bool startScripts)
{
    m_factory->Update();
    m_factory->GetSystemEventManager()->QueueEvent<LevelLoadedEvent>();
    m_factory->GetSystemEventManager()->Update();
    if (!IsGameBuild())
        m_factory->GetTransformEventManager()->Update();
    if (startScripts)
        Initialize();
}

void Level::BuildDefault()
{
    m_factory->InitializeFactory();
    m_factory->GetTransformEventManager()->ClearEvents();
    FinishLoad(true);
}

void Level::DeserializeLevel(json const& document, std::string const& path, bool restart)
{
    m_graphics->LevelDeserialize(Section(document, "Graphics"));
    m_factory->Deserialize(Section(document, "GameObjectFactory"), path);
    m_factory->PostDeserialize();
    // The game starts a loaded level's scripts once its resources are in; a restart loads
    // none, and its objects would otherwise never run theirs.
    FinishLoad(IsGameBuild() ? restart : m_gsm->GetCoreEngine()->IfGameRunning());
}

std::string Level::LevelPath(std::string const& name)
{
    return IsGameBuild() ? "Levels\\" + name + ".lvl" : name;
}

void Level::PreloadResources(json const& document, bool fromLoader)
{
    try
    {
        // All five are read before anything is queued: one that is missing or not a list of
        // names queues nothing.
        const json& lists = document.at("Resources");
        std::vector<std::string> names[std::size(kResourceLists)];
        for (std::size_t i = 0; i < std::size(kResourceLists); ++i)
            names[i] = lists.at(kResourceLists[i].key).get<std::vector<std::string>>();
        for (std::size_t i = 0; i < std::size(kResourceLists); ++i)
            for (const std::string& name : names[i])
                (m_resources->*kResourceLists[i].load)(kResourceLists[i].folder + name);

        // Only folders: a stray file beside them is never loaded as a skybox.
        for (const PlatformPath::DirectoryEntry& entry : PlatformPath::ListDirectory(kSkyboxFolder))
        {
            if (!entry.isDirectory || EndsWithDds(entry.name))
                continue;
            const std::string path = kSkyboxFolder + entry.name;
            if (fromLoader)
                std::cout << "Load SkyBox: " << path << std::endl;
            m_resources->LoadAsync<Skybox>(path);
        }
    }
    catch (const std::exception& e)
    {
        if (!fromLoader)
            return;
        std::string error;
        PlatformFile::ReplaceFile("ErrorResource", std::string("Error Loading Resource: ") + e.what() + "\n", error);
        std::cout << "No Resources To Load" << std::endl;
    }
    catch (...)
    {
        if (fromLoader)
            throw;
    }
}

void Level::SyncWhenIdle()
{
    // Queued loads end with a sync request of their own.
    if (m_resources->GetPendingLoadCount() == 0)
        m_factory->GetSystemEventManager()->QueueEvent<SyncResourceEvent>();
}

void Level::ReleaseResources()
{
    m_audio->StopAll();
    m_factory->InitializeFactory();
    const std::string skyboxes[2] = {m_graphics->GetSkybox(0), m_graphics->GetSkybox(1)};
    m_resources->UnloadAllResource();
    for (unsigned slot = 0; slot < 2; ++slot)
        m_graphics->SetSkybox(skyboxes[slot], slot);
}

void Level::UpdateLevelLoad()
{
    Orvane* root = m_gsm->GetCoreEngine();
    ReportLoaderFailure();

    if (m_loadRequested && m_resources->IfAllLoaded())
    {
        m_loadRequested = false;
        if (m_async)
        {
            m_async = false;
            StopLoader(); // a finished earlier loader
            root->SetIfLoadLevelAysnc(true);
            m_loaderFailed.store(false);
            m_keepLiveLevel.store(false);
            m_loaderOperation = &root->GetLevelAsyncOperation();
            RaiseInitialLoad(*m_resources);
            m_loader = std::thread(&Level::LoadLevelThread, this, m_requestedName, m_loaderOperation);
            return;
        }

        // The game's synchronous load clears it only once the level is known to load.
        if (!IsGameBuild())
            root->SetIfLoadLevelAysnc(false);
        BuildRequested(false);
        return;
    }

    if (!m_restartRequested || m_loadRequested)
        return;
    m_restartRequested = false;
    BuildRequested(true);
}

void Level::BuildRequested(bool restart)
{
    Orvane* root = m_gsm->GetCoreEngine();
    // A game load (not a restart) replaces the resources too.
    const bool replaceResources = IsGameBuild() && !restart;
    if (m_requestedName == kDefaultName)
    {
        if (replaceResources)
        {
            ReleaseResources();
            root->SetIfLoadLevelAysnc(false);
            // Its scripts start right here: no later sync may start them again.
            m_resources->SetIfInitialLoad(false);
        }
        BuildDefault();
        m_currentName = m_requestedName;
        return;
    }
    // Nothing changes until the document is known to be usable: a bad file keeps the
    // current level, its resources and its name, and the request is dropped, not retried.
    const std::string path = LevelPath(m_requestedName);
    json document;
    if (!ReadDocument(path, document))
    {
        // The live level's scripts are running already.
        if (replaceResources)
            m_resources->SetIfInitialLoad(false);
        return;
    }
    m_currentName = m_requestedName;
    if (replaceResources)
    {
        RaiseInitialLoad(*m_resources);
        ReleaseResources();
        root->SetIfLoadLevelAysnc(false);
        PreloadResources(document, false);
        SyncWhenIdle();
    }
    // A restart neither stops the audio nor resets the time scale.
    else if (!restart)
        m_audio->StopAll();
    m_factory->GetTransformEventManager()->ClearEvents();
    if (!restart)
        root->GetFRC().SetTimeScale(1.0f);
    DeserializeLevel(document, path, restart);
}

bool Level::ReadIntoSecondBuffers(std::string const& path)
{
    json document;
    if (!ReadDocument(path, document))
        return false;
    m_asyncGraphics = std::make_unique<json>(Section(document, "Graphics"));
    m_factory->DeserializeAsync(Section(document, "GameObjectFactory"), path);
    return true;
}

void Level::LoadForSwap(std::string const& path, AsyncOperation& operation)
{
    bool built = false;
    try
    {
        json document;
        if (ReadDocument(path, document))
        {
            PreloadResources(document, true);
            m_asyncGraphics = std::make_unique<json>(Section(document, "Graphics"));
            m_factory->DeserializeAsync(Section(document, "GameObjectFactory"), path);
            built = true;
        }
    }
    catch (const std::exception& e)
    {
        std::cout << "Level Error : " << path << " : " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cout << "Level Error : " << path << " : the load failed" << std::endl;
    }
    if (!built)
    {
        m_asyncGraphics.reset();
        m_keepLiveLevel.store(true);
    }
    // Whoever drives the load waits for done, which needs the initial load's end and the
    // objects' event, and then for the swap: both come even when the level did not build.
    SyncWhenIdle();
    EventManager* events = m_factory->GetSystemEventManager();
    events->QueueEvent<AsyncGameObjectLoadedEvent>();
    while (!operation.GetIfProceed())
        std::this_thread::yield();
    events->QueueEvent<AsyncSwapBuffersEvent>();
}

void Level::LoadLevelThread(Level* level, std::string name, AsyncOperation* operation)
{
    const std::string path = LevelPath(name);
    // Nothing may leave this thread: an exception escaping it ends the process.
    if (IsGameBuild())
    {
        try
        {
            level->LoadForSwap(path, *operation);
        }
        catch (...)
        {
            // Only posting an event can throw here, and only for want of memory.
            std::cout << "Level Error : " << path << " : the load failed" << std::endl;
        }
        return;
    }
    try
    {
        if (level->ReadIntoSecondBuffers(path))
        {
            EventManager* events = level->m_factory->GetSystemEventManager();
            events->QueueEvent<AsyncGameObjectLoadedEvent>();
            while (!operation->GetIfProceed())
                std::this_thread::yield();
            events->QueueEvent<AsyncSwapBuffersEvent>();
            return;
        }
    }
    catch (const std::exception& e)
    {
        std::cout << "Level Error : " << path << " : " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cout << "Level Error : " << path << " : the load failed" << std::endl;
    }
    // The level in place stays; the main thread resets the root's load flag.
    level->m_asyncGraphics.reset();
    level->m_loaderFailed.store(true);
    operation->SetDone(true);
}

void Level::ReportLoaderFailure()
{
    if (!m_loaderFailed.exchange(false))
        return;
    if (m_loader.joinable())
        m_loader.join();
    m_gsm->GetCoreEngine()->SetIfLoadLevelAysnc(false);
}

void Level::StopLoader()
{
    if (!m_loader.joinable())
        return;
    if (m_loaderOperation)
        m_loaderOperation->Proceed();
    m_loader.join();
}

void Level::SwapBuffersAndInit()
{
    Orvane* root = m_gsm->GetCoreEngine();
    // The loader has posted its last event; joining makes its writes ours.
    if (m_loader.joinable())
        m_loader.join();
    if (m_keepLiveLevel.exchange(false))
    {
        root->SetIfLoadLevelAysnc(false);
        return;
    }

    m_audio->StopAll();
    m_factory->Update();
    root->GetFRC().SetTimeScale(1.0f);
    if (m_asyncGraphics)
    {
        try
        {
            m_graphics->LevelDeserialize(*m_asyncGraphics);
        }
        catch (const std::exception& e)
        {
            std::cout << "Level Error : Graphics : " << e.what() << std::endl;
        }
        m_asyncGraphics.reset();
    }
    m_factory->SwapBuffer();
    m_factory->PostDeserialize();
    m_factory->UpdateSpecial();
    m_factory->GetTransformEventManager()->ClearEvents();
    m_factory->GetSystemEventManager()->ClearEvents();
    m_factory->GetSystemEventManager()->QueueEvent<LevelLoadedEvent>();
    m_factory->GetSystemEventManager()->Update();
    Initialize();
}

json Level::MakeDocument() const
{
    json document = json::object();
    m_graphics->LevelSerialize(document["Graphics"]);
    m_factory->Serialize(document["GameObjectFactory"]);
    return document;
}

static void WriteLevel(std::string const& path, json const& document)
{
    std::string error;
    if (!WriteJsonFile(path, document, true, &error))
        std::cout << "Level Error : cannot write " << path << " : " << error << std::endl;
}

void Level::SaveLevel(std::string const& path)
{
    WriteLevel(path, MakeDocument());
}

void Level::SaveLevelExport(std::string const& path)
{
    ResourceNames names;
    m_resources->ForEachReferenced<Font>([&](Font& font) { names.fonts.insert(font.GetName()); });
    m_resources->ForEachReferenced<Model>([&](Model& model) { names.models.insert(model.GetName()); });
    m_resources->ForEachReferenced<Audio>([&](Audio& audio) { names.audio.insert(audio.GetName()); });
    m_resources->ForEachReferenced<Material>([&](Material& material) {
        names.materials.insert(material.GetName());
        if (const Texture* texture = material.GetTexture())
            names.textures.insert(texture->GetName());
    });
    m_resources->ForEachReferenced<Mesh>([&](Mesh& mesh) { names.models.insert(mesh.GetModelName()); });
    CollectArchetypeResources(names);
    // The live components' own resources.
    ForEachLive<Animation>(*m_factory, [&](const Animation& animation) {
        if (animation.GetAnimationModel())
            names.models.insert(animation.GetAnimationModelName());
    });
    ForEachLive<LineRenderer>(*m_factory, [&](const LineRenderer& line) {
        if (line.GetTexture())
            names.textures.insert(line.GetTexture()->GetName());
    });
    ForEachLive<ParticleEmitter>(*m_factory, [&](const ParticleEmitter& emitter) { CollectEmitterResources(emitter, names); });
    ForEachLive<ScriptComponent>(*m_factory, [&](const ScriptComponent& script) { CollectScriptResources(script, names); });
    ForEachLive<GUIObject>(*m_factory, [&](const GUIObject& gui) { CollectGUIResources(gui, names); });
    ForEachLive<Decal>(*m_factory, [&](const Decal& decal) {
        if (const Texture* texture = decal.GetTexture())
            names.textures.insert(texture->GetName());
    });

    json document = MakeDocument();
    json& resources = document["Resources"];
    // std::set gives byte order without duplicates.
    resources["Models"] = names.models;
    resources["Textures"] = names.textures;
    resources["Fonts"] = names.fonts;
    resources["Materials"] = names.materials;
    resources["Audio"] = names.audio;
    WriteLevel(path, document);
}

void Level::CollectArchetypeResources(ResourceNames& names)
{
    // Resources only archetypes hold: each archetype is applied in turn to one scratch
    // object that no event announces, and the objects it made go again after each one.
    GameObject* scratch = m_factory->ForceCreateGameObject();
    // The list holds only documents that passed the archetype check.
    for (const auto& [name, archetype] : m_factory->GetArchetypeList())
    {
        scratch->ForceDeserializeAsArchetype(archetype, m_factory->GetTypeMap());
        CollectResources(scratch, names);
        m_factory->ForceDestroyUpdate();
    }
    scratch->ForceDestroy();
    m_factory->ForceDestroyUpdate();
}

void Level::CollectScriptResources(ScriptComponent const& script, ResourceNames& names)
{
    for (const auto& [name, variables] : script.GetExposedVariables())
        for (const auto& [variableName, variable] : variables)
        {
            if (Material* const* material = variable.Get<Material*>(); material && *material)
            {
                names.materials.insert((*material)->GetName());
                if (const Texture* texture = (*material)->GetTexture())
                    names.textures.insert(texture->GetName());
            }
            else if (Texture* const* texture = variable.Get<Texture*>(); texture && *texture)
                names.textures.insert((*texture)->GetName());
            else if (Audio* const* audio = variable.Get<Audio*>(); audio && *audio)
                names.audio.insert((*audio)->GetName());
            else if (Font* const* font = variable.Get<Font*>(); font && *font)
                names.fonts.insert((*font)->GetName());
            else if (Model* const* model = variable.Get<Model*>(); model && *model)
                names.models.insert((*model)->GetName());
        }
}

void Level::CollectGUIResources(GUIObject const& gui, ResourceNames& names)
{
    if (const Texture* texture = gui.GetTexture())
        names.textures.insert(texture->GetName());
    if (const Font* font = gui.GetFont())
        names.fonts.insert(font->GetName());
}

void Level::CollectEmitterResources(ParticleEmitter const& emitter, ResourceNames& names)
{
    // The random textures too: the game's pre-loader loads only what is listed.
    if (const Texture* texture = emitter.GetTexture())
        names.textures.insert(texture->GetName());
    for (const Texture* texture : emitter.GetTextureList())
        if (texture)
            names.textures.insert(texture->GetName());
}

void Level::CollectResources(GameObject* object, ResourceNames& names)
{
    // Every component that holds resources names them here.
    if (const MeshRenderer* renderer = object->GetComponent<MeshRenderer>())
    {
        if (const Mesh* mesh = renderer->GetMesh())
            names.models.insert(mesh->GetModelName());
        if (const Material* material = renderer->GetMaterial())
        {
            names.materials.insert(material->GetName());
            if (const Texture* texture = material->GetTexture())
                names.textures.insert(texture->GetName());
        }
    }
    if (const AudioSource* source = object->GetComponent<AudioSource>())
        if (const Audio* audio = source->GetAudio())
            names.audio.insert(audio->GetName());
    if (const TextRenderer* text = object->GetComponent<TextRenderer>())
        if (const Font* font = text->GetFont())
            names.fonts.insert(font->GetName());
    if (const GUIObject* gui = object->GetComponent<GUIObject>())
        CollectGUIResources(*gui, names);
    if (const ScriptComponent* script = object->GetComponent<ScriptComponent>())
        CollectScriptResources(*script, names);
    if (const Animation* animation = object->GetComponent<Animation>())
        if (animation->GetAnimationModel())
            names.models.insert(animation->GetAnimationModelName());
    if (const Decal* decal = object->GetComponent<Decal>())
        if (const Texture* texture = decal->GetTexture())
            names.textures.insert(texture->GetName());
    if (const LineRenderer* line = object->GetComponent<LineRenderer>(); line && line->GetTexture())
        names.textures.insert(line->GetTexture()->GetName());
    if (const ParticleEmitter* emitter = object->GetComponent<ParticleEmitter>())
        CollectEmitterResources(*emitter, names);
    for (const OEGORef& child : object->GetAllChildren())
        if (child)
            CollectResources(child.Get(), names);
}
}
