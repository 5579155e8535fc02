/*
 * Fills the about box once, in its constructor: fixed positions and colours first, then texts
 * built from the application version, the build date and the machine's cores and memory. Nothing
 * is laid out again later, so the bounds given there have to fit the fixed size. A click on the
 * button comes back through the listener callback, which ends the modal state of the dialog window
 * around the box.
 */
#include "app/AboutBox.h"

namespace
{
    juce::String getAboutVersion()
    {
        // Without a JUCE application object, for instance when the box is built on its own, a
        // fixed text is used as the version.
        auto* app = juce::JUCEApplicationBase::getInstance();
        return app != nullptr ? app->getApplicationVersion() : juce::String ("2026.3.0");
    }
}

AboutBox::AboutBox()
{
    struct Setup { juce::Label& label; float font; juce::Justification justification; juce::Rectangle<int> bounds; };
    const Setup labels[] {
        { labelAppName,    30.0f, juce::Justification::centredLeft, { 16, 14, 568, 24 } },
        { labelVersion,    18.0f, juce::Justification::centredLeft, { 18, 38, 566, 24 } },
        { labelCredits,    15.0f, juce::Justification::topLeft,     { 16, 64, 440, 56 } },
        { labelTrademarks, 12.0f, juce::Justification::topLeft,     { 16, 110, 568, 24 } },
    };

    labelCredits.setText ("Velunor 2: a live-performance audio host for concerts and stage shows.\n"
                          "Made by the Velunor developers.", juce::dontSendNotification);
    labelTrademarks.setText ("VST and ASIO are trademarks of their respective owners - Audio Units is a trademark of its owner.\n"
                             "This program uses the JUCE framework.", juce::dontSendNotification);

    for (const auto& setup : labels)
    {
        auto& label = setup.label;
        label.setComponentID (label.getName());
        label.setFont (juce::Font (setup.font, juce::Font::plain));
        label.setJustificationType (setup.justification);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        label.setBounds (setup.bounds);
        addAndMakeVisible (label);
    }

    setComponentID ("about-box");
    btnOk.setComponentID ("btnOk");
    btnOk.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff8fe954));
    btnOk.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff575757));
    btnOk.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff050505));
    btnOk.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff050505));
    // The right edge is 448 + 140 = 588 and the bottom edge 280 + 28 = 308, which leaves 12 pixels
    // to each side of the 600 by 320 box.
    btnOk.setBounds (448, 280, 140, 28);
    addAndMakeVisible (btnOk);
    btnOk.addListener (this);

    const auto version = getAboutVersion();
    labelAppName.setText ("Velunor :" + version, juce::dontSendNotification);
    labelVersion.setText (describeVersion (version, getBuildDate(), juce::SystemStats::getNumCpus(),
                                           juce::SystemStats::getMemorySizeInMegabytes()),
                          juce::dontSendNotification);

    setSize (600, 320);
}

AboutBox::~AboutBox()
{
    btnOk.removeListener (this);
}

juce::String AboutBox::describeVersion (const juce::String& version, const juce::String& buildDate, int numCpus, int memoryMegabytes)
{
    // The integer division drops the remainder: 16384 megabytes give "16GB", 900 give "0GB". The
    // word size is fixed text, not measured.
    return version + " - 64 bit" + " Compiled " + buildDate + " - " + juce::String (numCpus) + " Cores, "
         + juce::String (memoryMegabytes / 1000) + "GB Ram";
}

juce::String AboutBox::getBuildDate()
{
    // Only the date is requested, so the last two flags (seconds, 24-hour clock) have no effect
    // here.
    return juce::Time::getCompilationDate().toString (true, false, false, true);
}

void AboutBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff383838));
}

void AboutBox::buttonClicked (juce::Button* button)
{
    if (button != &btnOk)
        return;

    // Outside a dialog window no such parent is found and the click does nothing.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}
