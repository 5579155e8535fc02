#pragma once

class Project;

/** Hears about the project file: a project was loaded, closed or saved. Register with
    ProjectManager::addProjectFileListener; calls arrive on the message thread, last registered
    listener first. */
class ProjectFileListener
{
public:
    /** A project was loaded (the load has run all its steps). */
    virtual void projectLoaded (Project&) {}

    /** The project was closed and replaced by an empty one. */
    virtual void projectClosed() {}

    /** The project was written to its own file, or its file got a new name. */
    virtual void projectSaved() {}

    virtual ~ProjectFileListener() = default;
};
