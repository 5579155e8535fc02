// The project load against damaged projects: a bounded random-mutation run from the kept seed
// projects (fuzz/corpus/project, saved by the project tests). Each mutant is a project file
// with changed bytes, or a project tree with children and properties removed, repeated, moved,
// retyped or set to extreme values; what the file reader accepts is loaded into a model, which
// must come out of every load idle, with the crash marks cleared and without a question asked.
//
// VELUNOR_PROJECT_LOAD_FUZZ_SECONDS (default 20) bounds the run; VELUNOR_PROJECT_LOAD_FUZZ_SEED
// repeats a run. A crash names the seed and the mutant's number in the log before it loads.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "services/SettingsKeys.h"
#include "app/UiComponent.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/Project.h"
#include "project/ProjectFileReader.h"
#include "project/ProjectLoadLogger.h"
#include "project/ProjectManager.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"

#include <limits>

using namespace velunor::test;

namespace
{
    juce::Array<juce::MemoryBlock> keptSeedProjects()
    {
        juce::Array<juce::MemoryBlock> seeds;
        const auto folder = juce::File (VELUNOR_TEST_SOURCE_DIR).getChildFile ("fuzz/corpus/project");

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.rack2"))
        {
            juce::MemoryBlock bytes;

            if (file.loadFileAsData (bytes))
                seeds.add (bytes);
        }

        return seeds;
    }

    juce::var extremeValue (juce::Random& random)
    {
        switch (random.nextInt (12))
        {
            case 0:  return std::numeric_limits<int>::min();
            case 1:  return std::numeric_limits<int>::max();
            case 2:  return -1;
            case 3:  return 0;
            case 4:  return (juce::int64) 1 << 40;
            case 5:  return std::numeric_limits<double>::quiet_NaN();
            case 6:  return -1.0e300;
            case 7:  return juce::String ("x");
            case 8:  return juce::MemoryBlock (7, true);
            case 9:  return juce::Array<juce::var> { 1, "a" };
            case 10: return true;
            default: return {};
        }
    }

    /** Every node of the tree, depth first. */
    void collectNodes (juce::ValueTree tree, juce::Array<juce::ValueTree>& nodes)
    {
        nodes.add (tree);

        for (auto child : tree)
            collectNodes (child, nodes);
    }

    /** One structural change somewhere in the tree. */
    void mutateTree (juce::ValueTree& root, juce::Random& random)
    {
        juce::Array<juce::ValueTree> nodes;
        collectNodes (root, nodes);
        auto node = nodes[random.nextInt (nodes.size())];

        switch (random.nextInt (6))
        {
            case 0:   // a property set to an extreme value or another type
                if (node.getNumProperties() > 0)
                    node.setProperty (node.getPropertyName (random.nextInt (node.getNumProperties())), extremeValue (random), nullptr);
                break;

            case 1:   // a property removed
                if (node.getNumProperties() > 0)
                    node.removeProperty (node.getPropertyName (random.nextInt (node.getNumProperties())), nullptr);
                break;

            case 2:   // a child removed
                if (node.getNumChildren() > 0)
                    node.removeChild (random.nextInt (node.getNumChildren()), nullptr);
                break;

            case 3:   // a child repeated
                if (node.getNumChildren() > 0 && nodes.size() < 4000)
                    node.appendChild (node.getChild (random.nextInt (node.getNumChildren())).createCopy(), nullptr);
                break;

            case 4:   // a node moved under another node (of a type that does not expect it)
            {
                auto other = nodes[random.nextInt (nodes.size())];

                if (node != root && ! node.isAChildOf (other) && ! other.isAChildOf (node) && other != node)
                {
                    node.getParent().removeChild (node, nullptr);
                    other.appendChild (node, nullptr);
                }
                break;
            }

            default:  // a node renamed to the type of another node
            {
                auto other = nodes[random.nextInt (nodes.size())];

                if (node != root)
                {
                    auto parent = node.getParent();
                    const int index = parent.indexOf (node);
                    juce::ValueTree renamed (other.getType());
                    renamed.copyPropertiesAndChildrenFrom (node, nullptr);
                    parent.removeChild (index, nullptr);
                    parent.addChild (renamed, index, nullptr);
                }
                break;
            }
        }
    }

    void mutateBytes (juce::MemoryBlock& bytes, juce::Random& random)
    {
        const int n = 1 + random.nextInt (8);

        for (int i = 0; i < n && bytes.getSize() > 0; ++i)
        {
            const auto at = (size_t) random.nextInt ((int) bytes.getSize());

            switch (random.nextInt (4))
            {
                case 0:  bytes[at] = (char) random.nextInt (256); break;
                case 1:  bytes[at] = (char) (bytes[at] ^ (1 << random.nextInt (8))); break;
                case 2:  bytes.removeSection (at, (size_t) random.nextInt (16)); break;
                default: bytes.setSize (at); break;
            }
        }
    }

    int envInt (const char* name, int fallback)
    {
        const auto text = juce::SystemStats::getEnvironmentVariable (name, {});
        return text.isNotEmpty() ? text.getIntValue() : fallback;
    }
}

TEST (ProjectLoadFuzz, DamagedProjectsLoadWithoutACrashAndLeaveTheModelIdle)
{
    const auto seeds = keptSeedProjects();
    ASSERT_GE (seeds.size(), 1) << "no kept seed projects in fuzz/corpus/project";

    ManagerFixture f;
    UiComponent ui (f.model.get());
    f.scan (TestPlugins::dpfThreeBandEq());
    f.scan (TestPlugins::testGain());
    auto& project = f.model->getProjectManager()->getProject();
    TestAppContext::settings().setValue (SettingsKeys::silentProjectLoad.toString(), true);

    const auto runSeed = (juce::int64) envInt ("VELUNOR_PROJECT_LOAD_FUZZ_SEED", (int) juce::Time::currentTimeMillis());
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 1000.0 * envInt ("VELUNOR_PROJECT_LOAD_FUZZ_SECONDS", 20);
    std::cout << "project load fuzz: run seed " << runSeed << " (VELUNOR_PROJECT_LOAD_FUZZ_SEED repeats it)" << std::endl;
    juce::Random random (runSeed);
    int mutants = 0, loaded = 0;

    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        const auto& seed = seeds.getReference (random.nextInt (seeds.size()));
        juce::MemoryBlock bytes;

        if (random.nextInt (3) == 0)
        {
            bytes = seed;
            mutateBytes (bytes, random);
        }
        else
        {
            auto tree = juce::ValueTree::readFromData (seed.getData(), seed.getSize());

            for (int i = 1 + random.nextInt (6); --i >= 0;)
                mutateTree (tree, random);

            juce::MemoryOutputStream out (bytes, false);
            tree.writeToStream (out);
        }

        ++mutants;
        juce::String error;
        const auto tree = ProjectFileReader::read (bytes.getData(), bytes.getSize(), error);

        if (! tree.isValid())
            continue;

        SCOPED_TRACE ("run seed " + juce::String (runSeed) + ", mutant " + juce::String (mutants));
        juce::Logger::writeToLog ("project load fuzz: run seed " + juce::String (runSeed) + ", mutant " + juce::String (mutants));
        f.model->clearProject();
        project.loadProject (tree, true);
        ++loaded;

        ASSERT_EQ (project.getLoadState(), Project::idle);
        ASSERT_FALSE (TestAppContext::settings().getBoolValue (SettingsKeys::projectLoading.toString(), true));
        ASSERT_FALSE (ProjectLoadLogger::getLogFile().exists());
        ASSERT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel), 0);
    }

    project.initEmptyProject();
    std::cout << "project load fuzz: run seed " << runSeed << ", " << mutants << " mutants, " << loaded << " loaded\n";
    EXPECT_GT (loaded, 0);
}
