#pragma once
// The game state that outlives scene changes: the chosen level and bike, whether this run has
// loaded the save file, and the state of the level being played. Created on first use, kept until
// the process ends, never written to disk (progress lives in SaveData).
#include <memory>
#include <string>

namespace game {

class GameControllerLink;

class GameManager {
public:
    bool Initialized = false;   // this run has created the progress record and loaded the save
    int CurrentLevel = 1;       // level to play, counted from 1
    int CurrentPlayer = 1;      // chosen bike, counted from 0; 1 so a gameplay scene opened first has a bike
    int LastSelected = 0;       // bike the garage showed last, counted from 0
    std::string GameStatus;     // empty while playing; exactly "Loose" once the running level is lost
    int Objectives = 0;         // open objectives of the running level, never below 0
    bool gameComplete = false;  // the player has no control of the bike

    static GameManager& Instance();
    // Drops the instance so the next Instance() starts afresh (tests, a fresh scenario run).
    static void ResetInstance();

    void TaskComplete();
    void GameLoose(int reasonIndex);
    void PauseTimer();
    void ResumeTimer();

    template <class V> void reflect(V& v) {
        v.field("Initialized", Initialized);
        v.field("CurrentLevel", CurrentLevel);
        v.field("CurrentPlayer", CurrentPlayer);
        v.field("LastSelected", LastSelected);
        v.field("GameStatus", GameStatus);
        v.field("Objectives", Objectives);
        v.field("gameComplete", gameComplete);
        v.method("TaskComplete", &GameManager::TaskComplete);
        v.method("GameLoose", &GameManager::GameLoose);
        v.method("PauseTimer", &GameManager::PauseTimer);
        v.method("ResumeTimer", &GameManager::ResumeTimer);
    }

private:
    // The controller of the loaded gameplay scene, or null (logged) when there is none.
    static GameControllerLink* FindGameController(const char* caller);

    static std::unique_ptr<GameManager> instance;
};

}  // namespace game
