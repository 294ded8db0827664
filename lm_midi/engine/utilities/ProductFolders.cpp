#include "ProductFolders.h"

#include <cstdlib>
#include <mutex>

namespace lm
{

namespace
{
    const char* const makerName = "Larkmoor";
    const char* const productFolderName = "Morvix2";

    struct VolumeParentOverride
    {
        bool active = false;
        juce::Array<juce::File> parents;
    };

    VolumeParentOverride& volumeParentOverride()
    {
        static VolumeParentOverride instance;
        return instance;
    }

    // Read under the mutex: set when a guard of the folder starts or goes,
    // it is read by whichever thread writes a temporary file.
    struct OwnTemporaryFolder
    {
        std::mutex mutex;
        juce::File folder;
        std::function<juce::File()> renew;
    };

    OwnTemporaryFolder& ownTemporaryFolder()
    {
        static OwnTemporaryFolder instance;
        return instance;
    }

    // The process's own folder, another one where it went missing; none
    // while the process shares the folder.
    juce::File ownTemporaryFolderNow()
    {
        auto& own = ownTemporaryFolder();
        const std::scoped_lock lock (own.mutex);

        if (own.folder != juce::File() && ! own.folder.isDirectory() && own.renew != nullptr)
            if (const auto renewed = own.renew(); renewed != juce::File())
                own.folder = renewed;

        return own.folder;
    }
}

juce::String ProductFolders::getDeliverableName()
{
   #ifdef JucePlugin_Name
    return JucePlugin_Name;
   #else
    return "Morvix 2";
   #endif
}

juce::File ProductFolders::xdgFolder (const char* variable, const juce::String& defaultBelowHome)
{
    // The base-directory rules: an unset, empty or relative value is ignored.
    if (const char* value = std::getenv (variable))
    {
        const auto path = juce::String::fromUTF8 (value);

        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (defaultBelowHome);
}

juce::File ProductFolders::makerFolder (const juce::File& base)
{
    return base.getChildFile (makerName);
}

juce::File ProductFolders::getTemporaryFolderPath()
{
    return makerFolder (xdgFolder ("XDG_CACHE_HOME", ".cache"))
               .getChildFile (juce::File::createLegalFileName (getDeliverableName()));
}

juce::File ProductFolders::getTemporaryFolder()
{
    // Made only by its guard, with what keeps it.
    if (const auto own = ownTemporaryFolderNow(); own != juce::File())
        return own;

    const auto folder = getTemporaryFolderPath();

    // Instances create the folder lazily and may race for it: one of them can
    // see its own attempt fail while the other's succeeds, so look again.
    for (int attempt = 0; attempt < 3 && ! folder.isDirectory(); ++attempt)
        folder.createDirectory();

    return folder;
}

void ProductFolders::setOwnTemporaryFolder (const juce::File& folder, std::function<juce::File()> renew)
{
    auto& own = ownTemporaryFolder();
    const std::scoped_lock lock (own.mutex);
    own.folder = folder;
    own.renew = folder != juce::File() ? std::move (renew) : nullptr;
}

juce::File ProductFolders::getSettingsFolder()
{
    return makerFolder (xdgFolder ("XDG_CONFIG_HOME", ".config"));
}

juce::File ProductFolders::getUserDataFolder()
{
    return getSettingsFolder().getChildFile (productFolderName);
}

juce::File ProductFolders::getPresetFolder()
{
    return getUserDataFolder().getChildFile ("Presets");
}

juce::File ProductFolders::getMappingPresetFolder()
{
    return getUserDataFolder().getChildFile ("Mapping");
}

juce::File ProductFolders::getMachineDataFolder()
{
    return makerFolder (xdgFolder ("XDG_DATA_HOME", ".local/share")).getChildFile (productFolderName);
}

void ProductFolders::setVolumeParents (const juce::Array<juce::File>& parents)
{
    volumeParentOverride() = { true, parents };
}

void ProductFolders::useDefaultVolumeParents()
{
    volumeParentOverride() = {};
}

juce::Array<juce::File> ProductFolders::getVolumeParents()
{
    if (volumeParentOverride().active)
        return volumeParentOverride().parents;

    const auto user = juce::SystemStats::getLogonName();

    return { juce::File ("/media").getChildFile (user),
             juce::File ("/run/media").getChildFile (user),
             juce::File ("/mnt") };
}

juce::Array<juce::File> ProductFolders::getVolumeRoots()
{
    juce::Array<juce::File> roots;

    for (const auto& parent : getVolumeParents())
    {
        if (! parent.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (parent, false, "*", juce::File::findDirectories))
            roots.add (entry.getFile());
    }

    return roots;
}

bool ProductFolders::isInside (const juce::File& file, const juce::File& folder)
{
    return file.isAChildOf (folder);
}

} // namespace lm
