/*
 * Shows the audio device's state along two paths. Device changes arrive in changeListenerCallback,
 * which rewrites the buffer and latency texts and starts or stops the polling, and each timer tick
 * then reads load, processing time and dropout counts from the tracker. The load bar refers to
 * shownLoad, so a tick just writes that member. Clicks on the three frames come back through
 * appBarSectionClicked, which resets figures or opens the device settings. A choice made there
 * goes straight to the audio core.
 */
#include "ui/panels/AudioStatusBar.h"

#include "engine/AudioCore.h"
#include "engine/ProcessingTimeTracker.h"

//==============================================================================
AudioStatusBar::WarningLight::WarningLight (const juce::String& name)
{
    setName (name);
    // Exactly "Dev." gives the device light's ID; any other name gives the internal light's.
    setComponentID (name == "Dev." ? "device-dropout-light" : "internal-dropout-light");
    setInterceptsMouseClicks (false, false);
}

void AudioStatusBar::WarningLight::setLevel (int newLevel)
{
    // Values outside the scale are clamped: -1 becomes 0 and 7 becomes 3.
    level = juce::jlimit (0, 3, newLevel);
    repaint();
}

int AudioStatusBar::WarningLight::levelForCount (int count) noexcept
{
    // Tested from the highest bound down, because a count of 70 also passes the lower tests. The
    // bounds themselves belong to the lower level: 60 gives 2 and 61 gives 3.
    if (count > 60) return 3;
    if (count > 30) return 2;
    if (count > 10) return 1;
    return 0;
}

juce::Colour AudioStatusBar::WarningLight::getLevelColour (int lightLevel)
{
    switch (lightLevel)
    {
        case 1:  return juce::Colour (235, 222, 52);
        case 2:  return juce::Colour (0xfffca525);
        case 3:  return juce::Colour (0xffff097a);
        // Level 0 and any value outside 1 to 3 get the softened green.
        default: return juce::Colour (0xff99eb3f).withSaturation (0.5f);
    }
}

void AudioStatusBar::WarningLight::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (juce::Colours::white.darker (0.4f));
    g.setFont (10.0f);
    g.drawText (getName(), 0, 0, w, 10, juce::Justification::centred, true);

    g.setColour (getLevelColour (level));
    g.fillRect (0, 10, w, h - 10);
}

//==============================================================================
AudioStatusBar::BufferSettingsComp::BufferSettingsComp (AudioStatusBar& opener)
    : section (&opener)
{
    setComponentID ("buffer-settings");

    auto& core = opener.audioCore;

    // Without a device both arrays stay empty, so the boxes offer nothing and select nothing.
    if (auto* device = core.getCurrentAudioDevice())
    {
        sampleRates = device->getAvailableSampleRates();
        bufferSizes = device->getAvailableBufferSizes();
    }

    currentSampleRate = core.getSampleRate();
    currentBufferSize = core.getBufferSize();

    sampleRateBox.setComponentID ("sample-rate-box");
    sampleRateBox.clear (juce::dontSendNotification);
    // Item IDs are the array index plus 1, because a ComboBox keeps ID 0 for "nothing selected".
    // With rates of 44100 and 48000 and a current rate of 48000, selected ends as 2. If the
    // current rate is not in the list it stays 0 and the box shows no choice.
    int selected = 0;
    for (int i = 0; i < sampleRates.size(); ++i)
    {
        sampleRateBox.addItem (juce::String (juce::roundToInt (sampleRates[i])), i + 1);
        if (sampleRates[i] == currentSampleRate)
            selected = i + 1;
    }
    sampleRateBox.setSelectedId (selected, juce::dontSendNotification);

    bufferSizeBox.setComponentID ("buffer-size-box");
    bufferSizeBox.clear (juce::dontSendNotification);
    selected = 0;
    for (int i = 0; i < bufferSizes.size(); ++i)
    {
        bufferSizeBox.addItem (juce::String (bufferSizes[i]), i + 1);
        if (bufferSizes[i] == currentBufferSize)
            selected = i + 1;
    }
    bufferSizeBox.setSelectedId (selected, juce::dontSendNotification);

    // The listeners are added once the boxes are filled and set without notification, so opening
    // the settings sends nothing to the audio core.
    sampleRateBox.addListener (this);
    bufferSizeBox.addListener (this);

    for (auto* c : std::initializer_list<juce::Component*> { &sampleRateLabel, &sampleRateBox, &bufferSizeLabel, &bufferSizeBox })
        addAndMakeVisible (c);
}

AudioStatusBar::BufferSettingsComp::~BufferSettingsComp() = default;

void AudioStatusBar::BufferSettingsComp::comboBoxChanged (juce::ComboBox* box)
{
    if (section == nullptr)
        return;

    auto& core = section->audioCore;
    // The index matches the arrays because the items were added in array order. It is -1 when
    // nothing is selected, which the range checks below reject.
    const auto index = box->getSelectedItemIndex();

    if (box == &bufferSizeBox && juce::isPositiveAndBelow (index, bufferSizes.size()))
        core.setBufferSize (bufferSizes[index]);
    else if (box == &sampleRateBox && juce::isPositiveAndBelow (index, sampleRates.size()))
        core.setSampleRate (sampleRates[index]);
}

void AudioStatusBar::BufferSettingsComp::resized()
{
    // At the height of 134 used by the opener each row reaches its cap: 14 + 24 + 14 + 24 plus 33
    // of vertical margins fill 109 pixels from the top.
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.items.add (juce::FlexItem (sampleRateLabel).withFlex (0.25f).withMargin (4.0f).withMaxHeight (14.0f));
    box.items.add (juce::FlexItem (sampleRateBox).withFlex (0.25f).withMargin ({ 4.0f, 4.0f, 5.0f, 4.0f }).withMaxHeight (24.0f));
    box.items.add (juce::FlexItem (bufferSizeLabel).withFlex (0.25f).withMargin (4.0f).withMaxHeight (14.0f));
    box.items.add (juce::FlexItem (bufferSizeBox).withFlex (0.25f).withMargin (4.0f).withMaxHeight (24.0f));
    box.performLayout (getLocalBounds());
}

//==============================================================================
AudioStatusBar::AudioStatusBar (AudioCore& core, ProcessingTimeTracker* trackerToRead)
    : audioCore (core),
      tracker (trackerToRead != nullptr ? trackerToRead : core.getProcessingTimeTracker()),
      deviceEvents (core, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    setComponentID ("audio-status-bar");
    processingSection.setComponentID ("processing-time-section");
    bufferSection.setComponentID ("buffer-section");
    dropoutSection.setComponentID ("dropouts-section");

    loadBar.setPercentageDisplay (false);
    loadBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff29aae1));
    // What lies over a frame lets the mouse through, here and for the labels and lights; otherwise
    // a press on it would not reach the section beneath.
    loadBar.setInterceptsMouseClicks (false, false);

    processingTimeLabel.setFont (juce::Font (14.0f));
    bufferLabel.setFont (juce::Font (12.0f));
    latencyLabel.setFont (juce::Font (13.0f));

    for (auto* label : { &processingTimeLabel, &bufferLabel, &latencyLabel })
    {
        label->setComponentID (label->getName());
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        label->setMinimumHorizontalScale (0.6f);   // narrow bars squeeze the text before eliding it
    }

    // Later children are drawn on top, so the sections come first as the background. The load bar
    // comes before processingTimeLabel because both get the same bounds and the text must stay
    // readable over the bar.
    for (auto* c : std::initializer_list<juce::Component*> { &processingSection, &bufferSection, &dropoutSection, &loadBar,
                                                           &processingTimeLabel, &bufferLabel, &latencyLabel,
                                                           &internalLight, &deviceLight })
        addAndMakeVisible (c);

    startTimer (pollIntervalMs);

    for (auto* s : { &processingSection, &bufferSection, &dropoutSection })
        s->addListener (this);

    // No change message has arrived yet, so the first texts are filled in by hand. Without a
    // device this call also stops the timer started above.
    changeListenerCallback (&audioCore);
}

AudioStatusBar::~AudioStatusBar()
{
    for (auto* s : { &processingSection, &bufferSection, &dropoutSection })
        s->removeListener (this);
}

AppBarSection& AudioStatusBar::getSection (int index) noexcept
{
    AppBarSection* sections[] { &processingSection, &bufferSection, &dropoutSection };
    // An index out of range gives the nearest section: -1 the processing time, 5 the dropouts.
    return *sections[juce::jlimit (0, 2, index)];
}

juce::String AudioStatusBar::getBufferText (int bufferSize, double sampleRate)
{
    // Three decimals are written and the spare ones cut, zeros first and then the point: 44100
    // gives "44.100" and then "44.1", 48000 gives "48.000", "48." and then "48". The point also
    // stops the first trim, so 100000 keeps the zeros of "100".
    auto kHz = juce::String (sampleRate / 1000.0, 3);
    if (kHz.containsChar ('.'))
        kHz = kHz.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return juce::String (bufferSize) + "@" + kHz + "K";
}

juce::String AudioStatusBar::getLatencyText (int bufferSize, double sampleRate)
{
    // Samples divided by samples per millisecond, for one buffer: 441 at 44100 Hz is 441 / 44.1,
    // shown as "10.0 ms". The rate must not be 0.
    return juce::String ((double) bufferSize / (sampleRate / 1000.0), 1) + " ms";
}

void AudioStatusBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Without a JACK server at start the lower line of the buffer frame says so, in place of the
    // latency, for as long as the device opened instead (or none) is the current one.
    const auto withoutJack = audioCore.isRunningWithoutJack();
    // The normal colour is set again explicitly, or the orange would remain after a change to
    // another device.
    latencyLabel.setColour (juce::Label::textColourId, withoutJack ? juce::Colour (0xfffca525)
                                                                   : getLookAndFeel().findColour (juce::Label::textColourId));
    bufferSection.setTooltip (withoutJack ? juce::String (withoutJackTooltip) : juce::String (bufferTooltip));

    if (audioCore.getCurrentAudioDevice() == nullptr)
    {
        bufferLabel.setText ("No Audio", juce::dontSendNotification);
        latencyLabel.setText (withoutJack ? noJackText : "Device!", juce::dontSendNotification);
        processingTimeLabel.setText (noDeviceText, juce::dontSendNotification);
        // A further tick would write a processing time over the "No Device" text, so polling rests
        // until a change brings a device.
        stopTimer();
        return;
    }

    const auto rate = audioCore.getSampleRate();
    const auto size = audioCore.getBufferSize();
    bufferLabel.setText (getBufferText (size, rate), juce::dontSendNotification);
    latencyLabel.setText (withoutJack ? juce::String (noJackText) : getLatencyText (size, rate), juce::dontSendNotification);
    // Starting a running timer restarts its countdown, so the next reading comes a full interval
    // after the change.
    startTimer (pollIntervalMs);
}

void AudioStatusBar::timerCallback()
{
    if (tracker == nullptr)
        return;

    const auto peak = tracker->getPeakCpuUsage();
    const auto load = tracker->getCpuUsage();

    // A rising load is shown at once and a falling one fades by 9 % a tick, unless the peak is no
    // higher than the load, when the peak is taken directly. With a load of 0.2, a higher peak and
    // 0.25 shown, the ticks give 0.2275, 0.207 and 0.188, and then 0.2, since the shown value is
    // no longer above the load.
    if (peak <= load)
        shownLoad = peak;
    else if (shownLoad > load)
        shownLoad *= 0.91;
    else
        shownLoad = load;

    processingTimeLabel.setText (juce::String (tracker->getProcessingTimeMs(), 2) + " ms", juce::dontSendNotification);

    const auto xruns = tracker->getXRunCount();
    // A light is set, and so repainted, only when its count differs from the last one seen. One
    // that a click has put to level 0 therefore stays there until its count differs again.
    if (xruns != lastXRunCount)
    {
        lastXRunCount = xruns;
        deviceLight.setLevel (WarningLight::levelForCount (xruns));
    }

    const auto overloads = tracker->getOverloadCount();
    if (overloads != lastOverloadCount)
    {
        lastOverloadCount = overloads;
        internalLight.setLevel (WarningLight::levelForCount (overloads));
    }
}

void AudioStatusBar::appBarSectionClicked (AppBarSection* clicked)
{
    if (clicked == &dropoutSection)
    {
        if (tracker != nullptr)
            tracker->resetXRunCount();

        // The lights are put to 0 here as well because timerCallback returns early when there is
        // no tracker.
        lastXRunCount = 0;
        deviceLight.setLevel (0);
        internalLight.setLevel (0);

        if (tracker != nullptr)
            tracker->resetPeak();

        // Shows the figures after the resets at once instead of at the next tick, so it has to
        // follow them.
        timerCallback();
    }
    else if (clicked == &processingSection)
    {
        if (tracker != nullptr)
            tracker->resetPeak();
    }
    else if (clicked == &bufferSection)
    {
        // The call-out takes ownership and opens after this method has returned. It fits itself
        // around the content, so the size is set beforehand. With no parent component given, the
        // area it points to is in screen coordinates.
        auto settings = std::make_unique<BufferSettingsComp> (*this);
        settings->setSize (200, 134);
        juce::CallOutBox::launchAsynchronously (std::move (settings), getScreenBounds(), nullptr);
    }
}

void AudioStatusBar::resized()
{
    {
        juce::FlexBox box;
        // The weights add up to 1.05, so a bar 210 pixels wide is split into 80, 80 and 50. The
        // sections are placed first because everything below is measured from their bounds.
        box.items.add (juce::FlexItem (processingSection).withFlex (0.4f));
        box.items.add (juce::FlexItem (bufferSection).withFlex (0.4f));
        box.items.add (juce::FlexItem (dropoutSection).withFlex (0.25f));
        box.performLayout (getLocalBounds());
    }

    // getContentBounds counts from the section's own corner. The bar and the label are children of
    // this component, not of the section, so the section's position is added.
    const auto content = processingSection.getContentBounds() + processingSection.getPosition();
    loadBar.setBounds (content);
    processingTimeLabel.setBounds (content);

    // Cuts off just the title strip and, unlike getContentBounds, leaves no room for the outline.
    // A section lower than the strip, say 10 pixels, gives a height of 0 rather than -4.
    const auto belowTitle = [] (juce::Rectangle<int> r)
    {
        return juce::Rectangle<int> (r.getX(), r.getY() + AppBarSection::titleHeight, r.getWidth(),
                                     juce::jmax (0, r.getHeight() - AppBarSection::titleHeight));
    };

    {
        juce::FlexBox box;
        box.flexDirection = juce::FlexBox::Direction::column;
        box.items.add (juce::FlexItem (bufferLabel).withFlex (0.5f));
        box.items.add (juce::FlexItem (latencyLabel).withFlex (0.5f));
        box.performLayout (belowTitle (bufferSection.getBounds()));
    }

    {
        juce::FlexBox box;
        box.items.add (juce::FlexItem (internalLight).withFlex (0.5f).withMargin (2.0f));
        box.items.add (juce::FlexItem (deviceLight).withFlex (0.5f).withMargin (2.0f));
        box.performLayout (belowTitle (dropoutSection.getBounds()));
    }
}
