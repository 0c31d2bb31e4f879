#pragma once

#include <vector>

class SxLight;
class SxSegment;
class SxCreaseData;

//==============================================================================
/** What the light tool tells the effect whose lights it edits. Message thread. Not
    deleted through this interface.
*/
class SxLightToolCallback
{
public:
    /** A light was moved, added, removed or edited (light: the one concerned, may be null). */
    virtual void lightsChanged (SxLight* light) = 0;

    /** The light became the selected one. */
    virtual void lightSelected (SxLight* light) = 0;

    /** The tool's controls need the effect's widgets refreshed. */
    virtual void refresh() = 0;

protected:
    virtual ~SxLightToolCallback() = default;
};

/** What the crease tool needs of the effect whose crease lines it edits: the two parallel
    lists (index i of one belongs to index i of the other) and the news of every change.
    Message thread. Not deleted through this interface.
*/
class SxCreaseToolCallback
{
public:
    /** The effect's crease lines, in pixel coordinates of its canvas. */
    virtual std::vector<SxSegment>* getSegments() = 0;

    /** The effect's crease records, one per crease line. */
    virtual std::vector<SxCreaseData>* getCreaseData() = 0;

    /** Fills a record appended for a new crease with the effect's defaults. */
    virtual void initNewCreaseData (SxCreaseData* record) = 0;

    /** The crease at index was changed, added or removed (index: the selection after it). */
    virtual void segmentChanged (int index) = 0;

    /** The crease at index became the selected one (-1: none). */
    virtual void segmentSelected (int index) = 0;

protected:
    virtual ~SxCreaseToolCallback() = default;
};
