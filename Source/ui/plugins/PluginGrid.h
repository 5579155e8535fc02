#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/GridLayout.h"
#include "ui/plugins/PluginListSelectionSender.h"

#include <memory>

/** Plug-ins as a grid of cells, each with the plug-in's picture (or a tinted placeholder with
    its first five letters), its name (in full as its tooltip) and a badge for its format. A
    mouse-up on a cell, with any button, picks that cell's plug-in: the grid tells its selection
    listeners. One cell may carry the keyboard's mark (outlined): the list tree moves it with
    the arrow keys and picks it with Return.

    Pictures are read lazily, one cell per 50 ms tick, or at once when the mouse enters a cell,
    from the plug-in picture store (PluginPictureStore::read: the image service's file, then four
    older names); a missing, oversized, special or undecodable file leaves the placeholder.

    The grid owns its cells (its children). Message thread only.
*/
class PluginGrid final : public GridLayout,
                         public juce::ChangeBroadcaster,
                         public PluginListSelectionSender,
                         private juce::Timer
{
public:
    static constexpr int loadIntervalMs = 50;

    PluginGrid();
    ~PluginGrid() override;

    /** Adds a cell for the plug-in after the others and starts the picture loading again from
        the first cell. */
    void addPlugin (std::unique_ptr<juce::PluginDescription> description);

    /** Starts the picture loading at the first cell. */
    void startImageLoading();

    /** True while cells are still waiting for their turn to load. */
    bool isLoadingImages() const    { return isTimerRunning(); }

    /** One tick of the loading: the next cell that has not tried yet reads its picture (cells
        that tried are passed over); the loading stops after the last cell. */
    void loadNextThumbnail();

    /** The index of the next cell the loading looks at. */
    int getLoadIndex() const noexcept   { return loadIndex; }


    //==============================================================================
    /** One plug-in of the grid. */
    class PluginGridCell final : public juce::Component,
                                 public juce::SettableTooltipClient
    {
    public:
        explicit PluginGridCell (std::unique_ptr<juce::PluginDescription> description);
        ~PluginGridCell() override;

        const juce::PluginDescription& getDescription() const noexcept   { return *description; }
        const juce::String& getShortName() const noexcept                 { return shortName; }
        juce::Colour getTint() const noexcept                             { return tint; }
        const juce::Drawable* getBadge() const noexcept                   { return badge.get(); }

        /** Reads the picture when the cell has none yet (and has not tried before). */
        void loadThumbnail();

        bool hasTriedPicture() const noexcept         { return triedPicture; }
        const juce::Image& getPicture() const noexcept { return picture; }

        /** Whether the cell carries the keyboard's mark (an outline). */
        void setKeyboardMark (bool marked);
        bool hasKeyboardMark() const noexcept         { return keyboardMark; }

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

    private:
        std::unique_ptr<juce::PluginDescription> description;
        juce::String shortName;
        std::unique_ptr<juce::Drawable> badge;
        juce::Image picture;
        juce::Colour tint;
        bool triedPicture = false;
        bool keyboardMark = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGridCell)
    };

    int getNumCells() const noexcept    { return getNumChildComponents(); }

    /** The cell at the index, or null. */
    PluginGridCell* getCell (int index) const;

    /** How many cells a row holds at the grid's width (at least 1). */
    int getNumColumns() const noexcept;

    /** Puts the keyboard's mark on the cell at the index (clamped to the cells); -1 removes it. */
    void setKeyboardCell (int index);
    int getKeyboardCell() const noexcept    { return keyboardCell; }

    /** Picks the cell with the keyboard's mark, as a click on it does; false without one. */
    bool pickKeyboardCell();

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override;

    int loadIndex = 0;
    int keyboardCell = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginGrid)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGrid)
};
