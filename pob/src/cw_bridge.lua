-- Stand-in calculator. It does not calculate: it reads back what a Path of Building 2 export
-- already holds. The skill groups are listed and numbered as the planner numbers them (every
-- Skill of the active skill set in document order, disabled ones too), and for the build's own
-- saved main group the numbers are the PlayerStat and MinionStat values the export was saved
-- with. For any other group it has no numbers, so `player` is empty: real numbers need the
-- planner's own scripts in this folder (see the README).

local lxp = require("lxp")

local M = {}

local function array(t)
  local server = package.loaded["pob_server"]
  if server and server.array then return server.array(t) end
  return t
end

-- The export as a tree of { name, attrs, children }.
local function parse(xml)
  local root = { name = "", attrs = {}, children = {} }
  local stack = { root }
  local parser = lxp.new({
    StartElement = function(_, name, attrs)
      local node = { name = name, attrs = attrs, children = {} }
      local parent = stack[#stack]
      parent.children[#parent.children + 1] = node
      stack[#stack + 1] = node
    end,
    EndElement = function()
      stack[#stack] = nil
    end,
  })
  local ok, err, line = parser:parse(xml)
  if ok then ok, err, line = parser:parse() end
  parser:close()
  if not ok then
    error("the build XML does not parse: " .. tostring(err) .. " (line " .. tostring(line) .. ")", 0)
  end
  return root.children[1]
end

local function child(node, name)
  for _, c in ipairs(node.children) do
    if c.name == name then return c end
  end
end

local function each_descendant(node, name, out)
  for _, c in ipairs(node.children) do
    if c.name == name then out[#out + 1] = c end
    each_descendant(c, name, out)
  end
  return out
end

-- The planner writes numbers with Lua's tostring, so infinities and NaN come as words.
local function number(text)
  if type(text) ~= "string" then return nil end
  local word = text:lower()
  if word == "inf" or word == "+inf" then return math.huge end
  if word == "-inf" then return -math.huge end
  if word == "nan" or word == "-nan" then return 0 / 0 end
  return tonumber(text)
end

local function last_segment(id)
  return (id or ""):match("([^/]*)$")
end

local function is_support(gem)
  local a = gem.attrs
  if last_segment(a.gemId):find("^Support") then return true end
  if (a.skillId or ""):find("^Support") then return true end
  return (a.nameSpec or ""):lower():find("support", 1, true) ~= nil
end

local function flag(value)
  return value ~= "false"
end

-- The Skill elements the planner numbers: those of the active skill set, or of the whole
-- Skills element when it has no sets.
local function skill_elements(skills)
  if not skills then return {} end
  local sets = {}
  for _, c in ipairs(skills.children) do
    if c.name == "SkillSet" then sets[#sets + 1] = c end
  end
  if #sets == 0 then return each_descendant(skills, "Skill", {}) end
  local active = skills.attrs.activeSkillSet or "1"
  local chosen = sets[1]
  for _, set in ipairs(sets) do
    if (set.attrs.id or "1") == active then chosen = set break end
  end
  return each_descendant(chosen, "Skill", {})
end

local function stats(build, element)
  local out, any = {}, false
  for _, c in ipairs(build.children) do
    if c.name == element and type(c.attrs.stat) == "string" then
      local value = number(c.attrs.value)
      if value ~= nil then
        out[c.attrs.stat] = value
        any = true
      end
    end
  end
  return out, any
end

function M.calculate(xml, group)
  local root = parse(xml)
  if not root or root.name ~= "PathOfBuilding2" then
    error("not a Path of Building 2 build", 0)
  end
  local build = child(root, "Build") or { attrs = {}, children = {} }

  local groups = {}
  for i, skill in ipairs(skill_elements(child(root, "Skills"))) do
    local gems = {}
    for _, gem in ipairs(skill.children) do
      if gem.name == "Gem" then
        gems[#gems + 1] = {
          name = gem.attrs.nameSpec or "",
          enabled = flag(gem.attrs.enabled),
          support = is_support(gem),
        }
      end
    end
    groups[i] = { enabled = flag(skill.attrs.enabled), label = skill.attrs.label or "", gems = array(gems) }
  end

  local saved = math.floor(number(build.attrs.mainSocketGroup) or 1)
  local chosen = group and math.floor(group) or saved
  if chosen > #groups then chosen = #groups end
  if chosen < 1 then chosen = 1 end

  local answer = { groups = array(groups), mainSocketGroup = chosen }
  local main = groups[chosen]
  if main then
    for _, gem in ipairs(main.gems) do
      if gem.enabled and not gem.support then answer.mainSkill = gem.name break end
    end
    if not answer.mainSkill and main.gems[1] then answer.mainSkill = main.gems[1].name end
  end

  if chosen == saved then
    answer.player = stats(build, "PlayerStat")
    local minion, any = stats(build, "MinionStat")
    if any then answer.minion = minion end
  else
    answer.player = {}
  end
  return answer
end

return M
