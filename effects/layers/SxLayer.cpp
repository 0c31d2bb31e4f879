/*
 * Implements the node of a layer tree together with its settings, tools and add-ons. A layer owns
 * its sub-layers and hands its callback and manager down to them; a sub-layer enters through
 * placeSubLayer and leaves through removeSubLayer, which change the list under the manager's edit
 * lock and mark the layer changed. Settings travel as a property set, which copyFrom also uses to
 * turn one layer into a copy of another. Add-ons register themselves with their host and take part
 * in saving, loading, UI updates and input. App-wide services sit behind one pointer that may be
 * null.
 */
#include "effects/layers/SxLayer.h"

#include "core/base/SxUtilities.h"
#include "core/files/SxAtomicFile.h"
#include "core/properties/SxProductFolder.h"
#include "effects/SxSettingsReading.h"
#include "effects/layers/SxLayerAddon.h"
#include "effects/layers/SxLayerManager.h"
#include "effects/layers/SxSubLayer.h"
#include "effects/layers/SxTool.h"
#include "widgets/layout/SxMainTabComponent.h"
#include "widgets/tabs/SxTabBars.h"

#include <algorithm>

namespace
{
// Shared by every layer and not owned here. It may be null, so each use in the layer code checks
// it first.
LayerAppServices* appServices = nullptr;
LayerRowFactory rowFactory;

/** A preset file name from a table: one plain name, nothing that leaves the folder. */
bool isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\") && ! name.containsChar (0);
}
} // namespace

LayerAppServices* getLayerAppServices() noexcept { return appServices; }
void setLayerAppServices (LayerAppServices* services) noexcept { appServices = services; }

// Without services the bound is 10. Otherwise the services' count is capped at 64, and a negative
// count means that cap: 20 gives 20, 500 and -1 both give 64.
int getLayerCountBound() noexcept
{
    if (appServices == nullptr)
        return 10;

    const int most = appServices->getMaxLayerCount();
    return most < 0 ? 64 : std::min (most, 64);
}

void setLayerRowFactory (LayerRowFactory factory) { rowFactory = std::move (factory); }

// The result is never null: a key that yields no XML gives an empty set, so callers can read their
// defaults from it.
std::unique_ptr<SxPropertySet> readNestedXmlSet (const SxPropertySet& set, const juce::String& key)
{
    auto result = std::make_unique<SxPropertySet>();

    if (auto xml = set.getXmlValue (key))
        result->restoreFromPlistXml (*xml);

    return result;
}

void writeNestedXmlSet (const SxPropertySet& child, SxPropertySet& set, const juce::String& key)
{
    // When no XML can be made, the key in the parent set is left untouched.
    if (auto xml = child.createPlistXml())
        set.setValue (key, xml.get());
}

juce::String getLayerClassName (const Layer& layer)
{
    // typeid on a reference to a polymorphic object gives the run-time type, so a derived layer
    // yields its own class. The spelling of the name depends on the compiler, hence the stripping.
    return stripClassPrefix (typeid (layer).name());
}

//==============================================================================
Layer::Layer()
    : settingsContainer (new SxComponent ({}))
{
}

// The layer deletes its add-ons and tools itself, so an add-on must be created with new and must
// not be owned elsewhere.
Layer::~Layer()
{
    preparedSource.reset();
    subLayers.clear();
    outputImage.reset();
    spareOutput.reset();
    postPassImage.reset();
    workImage.reset();

    // Each add-on's destructor unregisters from this list: delete from a detached copy.
    auto detached = std::move (addons);
    // A moved-from vector need not be empty. Clearing it makes sure the removeAddon calls made by
    // the add-on destructors find nothing to erase.
    addons.clear();

    for (auto* addon : detached)
        delete addon;

    deleteTools();
    settingsPages.clear();

    // The container belongs to the layer only while it has no parent; once placed in a component
    // it is left to that parent.
    if (settingsContainer != nullptr && settingsContainer->getParentComponent() == nullptr)
        delete settingsContainer;

    afterEffectsImage.reset();
}

//==============================================================================
void Layer::deleteTools()
{
    // The tools leave the list first but stay alive in the detached vector until the end of this
    // method, so forgetTool still gets a valid tool while the layer already shows none.
    auto detached = std::move (tools);
    tools.clear();
    currentTool = nullptr;

    for (auto& tool : detached)
        if (appServices != nullptr)
            appServices->forgetTool (tool.get());
}

std::unique_ptr<Layer> Layer::createInstance() const
{
    return std::make_unique<Layer>();
}

// Settings are copied by saving the other layer and loading the result here. The base settings
// hold no sub-layers, so those are cloned one by one afterwards.
void Layer::copyFrom (Layer* other)
{
    if (other == nullptr || other == this)
        return;

    const LayerSaveOptions copyOptions { false, false, true };
    SxPropertySet saved;
    other->saveToPropertySet (saved, &copyOptions);

    {
        // The old sub-layers go under the edit lock, in a scope of its own so that it is released
        // before the settings are loaded.
        const auto lock = lockForEdit (true);
        subLayers.clear();
    }

    selected = false;
    includeInPreset = other->includeInPreset;
    layerManager = other->layerManager;
    layerCallback = other->layerCallback;

    loadFromPropertySet (saved, &copyOptions);

    for (auto& otherSub : other->subLayers)
    {
        auto copy = otherSub->createInstance();
        auto* asSubLayer = dynamic_cast<SubLayer*> (copy.get());

        // An instance that is not a SubLayer cannot take the copy and is skipped; the unique_ptr
        // deletes it.
        if (asSubLayer == nullptr)
            continue;

        asSubLayer->copySubLayerFrom (*otherSub);
        // Each copy goes to the end of its kind's group, which keeps the order of the source.
        addSubLayer (copy);
    }

    markChanged (true);
}

std::unique_ptr<juce::Component> Layer::createListItem()
{
    return rowFactory ? rowFactory (*this) : nullptr;
}

// Sub-layers and add-ons release their UI first, while this layer's own pages and container still
// exist.
void Layer::releaseUI()
{
    for (auto& sub : subLayers)
        sub->releaseUI();

    for (auto* addon : addons)
        addon->releaseUI();

    // Only when the services ask for it, and only if the app's current tool is one of this
    // layer's, is the host told to drop it. The tools themselves stay in the list.
    if (appServices != nullptr && appServices->releasesToolsWithUI())
        for (auto& tool : tools)
            if (appServices->getCurrentTool() == tool.get())
                if (auto* host = appServices->getAppLayerCallback())
                    host->setCurrentTool (nullptr);

    settingsPages.clear(); // a page deletes its children with itself
    uiUpdaters.clear();

    if (settingsContainer != nullptr && settingsContainer->getParentComponent() == nullptr)
        delete settingsContainer;

    settingsContainer = nullptr;
}

void Layer::addTool (std::unique_ptr<SxTool> tool, bool makeCurrent)
{
    if (tool == nullptr)
        return;

    tools.push_back (std::move (tool));

    if (makeCurrent)
        currentTool = tools.front().get();
}

// Ownership passes to the caller; a tool not in the list gives null. Either way the current tool
// becomes the first one left, or null when none is.
std::unique_ptr<SxTool> Layer::removeTool (SxTool* tool)
{
    if (tools.empty())
        return nullptr;

    std::unique_ptr<SxTool> removed;
    const auto found = std::find_if (tools.begin(), tools.end(), [tool] (const auto& t)
                                     { return t.get() == tool; });

    if (found != tools.end())
    {
        removed = std::move (*found);
        tools.erase (found);
    }

    currentTool = tools.empty() ? nullptr : tools.front().get();
    return removed;
}

// The pointers are borrowed: they end with deleteTools, which every buildSettingsUI runs.
std::vector<SxToolAccess*> Layer::getToolList()
{
    std::vector<SxToolAccess*> list;

    for (auto& tool : tools)
        list.push_back (tool.get());

    return list;
}

juce::Component* Layer::createTools()
{
    for (auto* addon : addons)
        addon->createTools (this);

    return nullptr;
}

void Layer::selectTool (SxTool* tool)
{
    // The host is not told again about a tool that is already selected, but null always goes
    // through, as the way to deselect. The layer records its current tool below in either case,
    // even without a host.
    if (tool == nullptr || ! tool->isSelected())
        if (appServices != nullptr)
            if (auto* host = appServices->getAppLayerCallback())
                host->setCurrentTool (tool);

    currentTool = tool;
}

void Layer::addAddon (AddonCallback* addon)
{
    if (addon == nullptr)
        return;

    const auto lock = lockForEdit (true);
    addons.push_back (addon);
}

void Layer::removeAddon (AddonCallback* addon)
{
    const auto lock = lockForEdit (true);
    const auto found = std::find (addons.begin(), addons.end(), addon);

    if (found != addons.end())
        addons.erase (found);
}

void Layer::buildSettingsUI()
{
    // The tool list is rebuilt by createTools; its old tools are deleted here, not dropped.
    deleteTools();

    // A second build replaces the pages of the first: a tab controller that still lists
    // them lets go first, then they go with their rows.
    for (auto& page : settingsPages)
        if (auto* tabs = dynamic_cast<SxMainTabController*> (page->getParentComponent()))
            tabs->clearPages();

    // The updaters are plain pointers the layer does not delete. Dropping them with the pages
    // means a later updateUI calls only those registered by the new build.
    uiUpdaters.clear();
    settingsPages.clear();
    createSettingsPages();
}

void Layer::createSettingsPages()
{
    // At least one page is made, even when the page count is zero or negative; only the first
    // starts visible.
    const int count = std::max (1, getSettingsPageCount());

    for (int i = 0; i < count; ++i)
    {
        auto page = std::make_unique<SxMainTabComponent> (0, 1);
        page->setName (juce::String (i));
        page->setBounds (0, 0, 256, 1000);
        page->setVisible (i == 0);
        settingsPages.push_back (std::move (page));
    }
}

void Layer::updateUI()
{
    for (auto& page : settingsPages)
        page->update();

    for (auto* updater : uiUpdaters)
        updater->update();

    for (auto* addon : addons)
        addon->updateUI();
}

void Layer::saveUndoState()
{
    if (layerCallback != nullptr)
        layerCallback->saveUndoState();
}

std::vector<SxMainTabComponent*> Layer::getSettingsPages() const
{
    std::vector<SxMainTabComponent*> pages;

    for (auto& page : settingsPages)
        pages.push_back (page.get());

    return pages;
}

SxTool* Layer::getPanTool() const
{
    return appServices != nullptr ? appServices->getPanTool() : nullptr;
}

// An empty category means the folder named after the layer's short name. The folder is only named
// here; installPresetFile creates it.
juce::File Layer::getPresetFolder (const juce::String& category) const
{
    return getProductFolder().getChildFile ("EffectPresets").getChildFile (category.isNotEmpty() ? category : getShortName());
}

bool Layer::hasEffectPresets() const
{
    const auto folder = getPresetFolder ({});

    if (! folder.isDirectory())
        return false;

    int visibleFiles = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (! entry.getFile().getFileName().startsWithChar ('.'))
            ++visibleFiles;

    // One visible file alone does not count as having presets. Names starting with a dot are left
    // out, so two presets and a .DS_Store give true, one preset and a .DS_Store false.
    return visibleFiles > 1;
}

bool Layer::installPresetFile (const juce::String& fileName, const void* data, size_t length, const juce::String& category) const
{
    // A null pointer is accepted only with length 0, which writes an empty file. An empty category
    // is allowed, since getPresetFolder replaces it with the short name.
    if (! isPlainFileName (fileName) || (data == nullptr && length > 0) || (category.isNotEmpty() && ! isPlainFileName (category)))
        return false;

    const auto folder = getPresetFolder (category);

    if (! folder.createDirectory())
        return false;

    return writeFileAtomically (folder.getChildFile (fileName), 65536, [&] (juce::OutputStream& out)
                                { return length == 0 || out.write (data, length); });
}

//==============================================================================
void Layer::saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options)
{
    // Add-ons write into the same set as the layer, so their keys must differ from the five below.
    for (auto* addon : addons)
        addon->saveToPropertySet (set, options);

    setPropertyString (set, "layerName", layerName);
    setPropertyBool (set, "subLayersShown", subLayersShown);
    setPropertyFloat (set, "layerOpacity", layerOpacity);
    setPropertyBool (set, "visible", visible);
    setPropertyInt (set, "compositeMode", compositeMode);
}

void Layer::loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options)
{
    // The work image is the render's: its next render drops it.
    workImageStale = true;

    for (auto* addon : addons)
        addon->loadFromPropertySet (set, options);

    // A missing key falls back to its default: empty name, sub-layers shown, full opacity,
    // visible, composite mode 0. Opacity is also limited to 0..1, so a stored 1.5 loads as 1.
    layerName = set.getValue ("layerName", {});
    subLayersShown = set.getBoolValue ("subLayersShown", true);
    layerOpacity = juce::jlimit (0.0f, 1.0f, readFloatSetting (set, "layerOpacity", 1.0f));
    visible = set.getIntValue ("visible", 1) != 0;
    compositeMode = set.getIntValue ("compositeMode", 0);
    markChanged (true);
}

//==============================================================================
void Layer::setLayerCallback (LayerCallback* callback)
{
    // Each sub-layer passes the callback on in turn, so the whole subtree reports to the same one.
    // setLayerManager works alike.
    layerCallback = callback;

    for (auto& sub : subLayers)
        sub->setLayerCallback (callback);
}

void Layer::setLayerManager (LayerManager* manager)
{
    layerManager = manager;

    for (auto& sub : subLayers)
        sub->setLayerManager (manager);
}

std::unique_lock<std::recursive_mutex> Layer::lockForEdit (bool structureChange) const
{
    if (layerManager != nullptr)
        return layerManager->lockForEdit (structureChange);

    // A layer without a manager gets a lock that holds no mutex, so callers can use it the same
    // way.
    return {};
}

bool Layer::acceptsSubLayer (const Layer* candidate) const
{
    if (candidate == nullptr)
        return false;

    return candidate->getSubLayerKind() == afterKind ? acceptsAfterSubLayers() : acceptsBeforeSubLayers();
}

// Guards against cycles: since a parent owns its sub-layers, placing a layer under itself or one
// of its descendants would make it own itself.
bool Layer::isSelfOrAncestor (const Layer* candidate) const noexcept
{
    for (auto* l = this; l != nullptr; l = l->parentLayer)
        if (l == candidate)
            return true;

    return false;
}

// Keeps the list in two groups, the before kind first and the after kind behind it. The wanted
// position is clamped into the new layer's own group. With two before and one after sub-layer,
// firstAfter is 2: a before layer asked for behind index 2 lands at 2, and an after layer asked
// for at the front (-1) also lands at 2.
void Layer::placeSubLayer (std::unique_ptr<Layer> sub, int afterIndex)
{
    const int count = (int) subLayers.size();
    int firstAfter = count;

    for (int i = 0; i < count; ++i)
        if (subLayers[(size_t) i]->getSubLayerKind() == afterKind)
        {
            firstAfter = i;
            break;
        }

    // afterIndex + 1 without overflow for any int
    int position = afterIndex >= count ? count + 1 : std::max (afterIndex, -1) + 1;

    if (sub->getSubLayerKind() == beforeKind)
        position = std::clamp (position, 0, firstAfter);
    else
        position = std::clamp (position, firstAfter, count);

    // Parent, callback and manager are set before the insertion, so the sub-layer is fully
    // connected once it appears in the list.
    sub->parentLayer = this;
    sub->setLayerCallback (layerCallback);
    sub->setLayerManager (layerManager);

    {
        const auto lock = lockForEdit (true);
        subLayers.insert (subLayers.begin() + position, std::move (sub));
    }

    markChanged (true);
}

// On refusal (null, a cycle, or a layer that still has a parent) the pointer stays with the
// caller; on success it is left null.
bool Layer::insertSubLayer (std::unique_ptr<Layer>& sub, int afterIndex)
{
    if (sub == nullptr || isSelfOrAncestor (sub.get()) || sub->parentLayer != nullptr)
        return false;

    placeSubLayer (std::move (sub), afterIndex);
    return true;
}

bool Layer::addSubLayer (std::unique_ptr<Layer>& sub)
{
    return insertSubLayer (sub, (int) subLayers.size() - 1);
}

bool Layer::insertSubLayerBefore (std::unique_ptr<Layer>& sub, Layer* existing)
{
    const auto found = std::find_if (subLayers.begin(), subLayers.end(), [existing] (const auto& s)
                                     { return s.get() == existing; });
    // An unknown existing layer gives -1, and the -2 passed on is raised in placeSubLayer to mean
    // the front of the kind's group.
    const int index = found == subLayers.end() ? -1 : (int) (found - subLayers.begin());
    return insertSubLayer (sub, index - 1);
}

void Layer::moveSubLayer (Layer* sub, int afterIndex)
{
    if (sub == nullptr || isSelfOrAncestor (sub) || sub->parentLayer == nullptr)
        return;

    // afterIndex is applied after the removal, so within one parent it counts without the moved
    // layer: in A, B, C of one kind, moving A behind index 1 gives B, C, A.
    if (auto owned = sub->parentLayer->removeSubLayer (sub))
        placeSubLayer (std::move (owned), afterIndex);
}

// The caller receives ownership; ignoring the result deletes the layer. A layer not found directly
// in this list gives null and changes nothing.
std::unique_ptr<Layer> Layer::removeSubLayer (Layer* sub)
{
    const auto found = std::find_if (subLayers.begin(), subLayers.end(), [sub] (const auto& s)
                                     { return s.get() == sub; });

    if (found == subLayers.end())
        return nullptr;

    std::unique_ptr<Layer> removed;

    {
        const auto lock = lockForEdit (true);
        removed = std::move (*found);
        subLayers.erase (found);
    }

    // Cutting all three links lets insertSubLayer accept the layer again and stops it from using
    // this tree's manager or callback.
    removed->parentLayer = nullptr;
    removed->setLayerCallback (nullptr);
    removed->setLayerManager (nullptr);
    markChanged (true);
    return removed;
}

//==============================================================================
bool Layer::keyPressed (const juce::KeyPress& key)
{
    // The first add-on that takes the key ends the search, in order of registration;
    // controlChanged, in contrast, tells all of them.
    for (auto* addon : addons)
        if (addon->keyPressed (key))
            return true;

    return false;
}

void Layer::controlChanged (juce::Component* component)
{
    for (auto* addon : addons)
        addon->controlChanged (component);
}

//==============================================================================
AddonCallback::AddonCallback (Layer* host)
    : hostLayer (host)
{
    // Registration happens in the base constructor, before the derived add-on is built, so
    // addAddon may only store the pointer and not call into it.
    if (hostLayer != nullptr)
        hostLayer->addAddon (this);
}

AddonCallback::~AddonCallback()
{
    // During the layer's own destruction its list is already empty, so this call finds nothing;
    // otherwise it keeps the layer from holding a dangling pointer.
    if (hostLayer != nullptr)
        hostLayer->removeAddon (this);
}
