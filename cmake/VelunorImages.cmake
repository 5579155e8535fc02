# The embedded images: every file of Resources/ compiled into the program as BinaryData (a data
# symbol and a size per file, the tables of names and file names, and the lookups by name). The
# order of this list is the order of the tables. The pictures are drawn by
# scripts/images/ImageGenerator.cpp (target velunor_image_generator, built on request).
set(VELUNOR_IMAGE_FILES
  Splash.png AddPlusButtonLight.png AddPlusButtonNormal.png AddViewSetButton.png Icon.png
  List-Folder-Closed.png List-Folder-Open.png RemoveMinusButtonLight.png RemoveMinusButtonNormal.png
  TableCheckMark.png WindowBtnClose.png WindowBtnFullScreen.png WindowBtnMinimize.png WindowBtnMaximize.png
  IconButtonBack.png IconButtonBackGreen.png IconButtonBackRed.png InputSymbol.png SearchIcon.png
  AddChainIcon.svg AddPlugIcon.svg AudioMuteOffSymbol.svg AudioMuteOnSymbol.svg BusWarning.svg
  BypassOffSymbol.svg BypassOnSymbol.svg ChainInput.svg ChainOutput.svg ChannelChangeIcon.svg
  CloseXBlack.svg CloseXWhite.svg Companion.svg CueAudioCue.svg CueAudioStopAction.svg
  CueCommentAction.svg CueControllerAction.svg CueCueAction.svg CueExpand.svg CueExpanded.svg
  CueGainAction.svg CueGenericSymbol.svg CueGlobalSnapshotAction.svg CueGroup.svg CueMidiMuteAction.svg
  CueMidiPatchAction.svg CueMidiSendAction.svg CueOSCsend.svg CuePluginSnapshotAction.svg
  CueRouteAction.svg CueStateAction.svg CueTempoAction.svg CueViewSetAction.svg CueWorkSpaceChange.svg
  DelaySymbol.svg DeleteIcon.svg DockAreaContract.svg DockAreaExpand.svg DockPanelDown.svg
  DockPanelRolledUp.svg Duplicate.svg EthernetSymbol.svg ExpandDown.svg EyeOff.svg EyeOn.svg
  FadeSymbol.svg Filter.svg Folder.svg HC_Button.svg HC_Fader.svg HC_Knob.svg HC_MapButton.svg
  HC_QuickAssign.svg InformationSymbol.svg InputSymbol.svg IOConfigIcon.svg Isolate.svg
  LedMeterOff.svg LedMeterOn.svg LoadIcon.svg MarkerEnd.svg MarkerPlay.svg MarkerStart.svg
  MCUicon.svg MidiMuteOn.svg MidiSymbol-Black.svg MidiSymbol-Blue.svg OptionsWheel.svg
  OSCtrigger.svg OutputSymbol.svg PanelAudioRouting.svg PanelControllers.svg PanelCueLists.svg
  PanelFactoryPreset.svg PanelGlobalSnapshot.svg PanelLibrary.svg PanelNavigator.svg
  PanelPluginSnapshots.svg PanelTransport.svg PanelWorkspace.svg PlugFormatAU.svg PlugFormatVST2.svg
  PlugFormatVST3.svg PlusSymbolBlack.svg PlusSymbolGreen.svg PowerSymbol.svg QuestionSymbol.svg
  RecallIcon.svg RenameIcon.svg RenameIconWhite.svg RoundAddButton.svg Save.svg SmallCogWheel.svg
  SoloPFL.svg TransportMidiClock.svg TransportPauseButton.svg TransportPlay.svg TransportReturnZero.svg
  TransportTempoTapDown.svg TransportTempoTapUp.svg TransposeIcon.svg UpdateIcon.svg WaitSymbol.svg
  WarningSymbol.svg ZoomMinus.svg ZoomPlus.svg TimeCodeSymbol.svg)
list(TRANSFORM VELUNOR_IMAGE_FILES PREPEND ${CMAKE_SOURCE_DIR}/Resources/ OUTPUT_VARIABLE _velunor_image_paths)

juce_add_binary_data(velunor_images HEADER_NAME BinaryData.h NAMESPACE BinaryData SOURCES ${_velunor_image_paths})
set_target_properties(velunor_images PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_executable(velunor_image_generator EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/scripts/images/ImageGenerator.cpp)
target_link_libraries(velunor_image_generator PRIVATE velunor_juce juce::juce_recommended_warning_flags)
